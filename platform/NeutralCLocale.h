#pragma once

namespace platform {

/// Makes the C library's case mapping and number notation of this process the
/// locale-independent ones, leaving every other category (collation, messages, time)
/// and Qt's QLocale, which reads the environment, as the user has them.
///
/// Libraries that parse their own files and texts with the C library (Firebird's
/// client and embedded engine read firebird.conf and plugins.conf with toupper, unixODBC
/// and FreeTDS compare their keys with strcasecmp) fail under a Turkish LC_CTYPE, where
/// "i" and "I" are not each other's case; the embedded engine also writes doubles with
/// the LC_NUMERIC decimal comma into SQL results. Qt's application object sets the
/// C locale from the environment, so the data layer calls this before each attachment
/// and connection, and the program start-up once the application object exists.
///
/// LC_CTYPE becomes C.UTF-8 only where "i"/"I" do not map to each other (the character
/// set stays UTF-8, which is what Qt assumes on Linux anyway); LC_NUMERIC becomes "C"
/// only where the decimal point is not ".". Answers whether it
/// changed anything. Thread-safe with itself.
bool EnsureNeutralCLocale();

} // namespace platform
