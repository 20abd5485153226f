#pragma once

#include "platform/dialogs.h"

#include <QList>
#include <QStringList>

// Answers the window's dialogs from a script and records what they were asked.
class ScriptedDialogs final : public quarrow::platform::Dialogs {
public:
    QList<QStringList> fileAnswers;  // one entry per openFiles call; empty list = cancel
    QStringList folderAnswers;       // one entry per existingDirectory call; "" = cancel
    QStringList filtersAsked;
    QStringList messages;
    QList<Answer> answers;           // one per question; none left = No
    QStringList questions;
    int folderCalls = 0;

    QStringList openFiles(QWidget*, const QString& filter) override
    {
        filtersAsked.append(filter);
        return fileAnswers.isEmpty() ? QStringList() : fileAnswers.takeFirst();
    }
    QString existingDirectory(QWidget*, const QString&) override
    {
        ++folderCalls;
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    }
    void message(QWidget*, const QString& text) override { messages.append(text); }
    Answer question(QWidget*, const QString& text) override
    {
        messages.append(text);
        questions.append(text);
        return answers.isEmpty() ? Answer::No : answers.takeFirst();
    }
};
