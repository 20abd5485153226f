#pragma once

// Test documents of the print job's tests are written on the office's own thread, as
// the job itself uses the office.

#include "office/officeerror.h"
#include "office/officethread.h"
#include "office/uno/documentbuilder.h"
#include "office/uno/unooffice.h"

#include <QString>

namespace quarrow::test {

// Runs f(builder) on thread; the office's reason when it failed, empty otherwise.
template <typename F>
QString buildOnOfficeThread(office::OfficeThread& thread, office::uno::UnoOffice& office, F&& f)
{
    QString error;
    thread.run([&] {
        try {
            office::uno::DocumentBuilder builder(office);
            f(builder);
        } catch (const office::OfficeError& e) {
            error = e.reason();
        }
    });
    return error;
}

} // namespace quarrow::test
