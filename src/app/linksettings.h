#pragma once

#include <QString>

namespace quarrow::platform {
class ProgramSettings;
}

namespace quarrow::app {

// Where "访问我们" and "QQ联系" lead. Read from the program's "quarrow.ini" files
// ([links] web=..., qq=...); our defaults otherwise.
struct LinkSettings {
    QString webAddress = QStringLiteral("https://www.quarrow.example/");
    QString chatNumber; // the maker's QQ contact number; none configured by default

    // The web address when it is an http(s) address, else empty: the menu hands it
    // to the desktop, which must not be pointed at a local program or file.
    QString safeWebAddress() const;
    // "tencent://message/?uin=<number>&Site=&Menu=yes", or empty when no number
    // (or anything other than digits) is configured.
    QString chatLink() const;

    static LinkSettings load(const platform::ProgramSettings& settings);
};

} // namespace quarrow::app
