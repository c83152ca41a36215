/*
 * Prepares the Firebird-only query just before it opens. It strips the "#001" to "#004" marker
 * blocks from its text. Then, while the echo switch is on, it writes the text and its parameter
 * values to a diagnostic file.
 */
#include "OyIBQuery.h"

#include "OyAdQuery.h"
#include "OyAdQueryDialect.h"

using namespace platform;

TOyIBQuery::TOyIBQuery(QObject *owner) : TFbDataSet(owner)
{
}

TOyIBQuery::~TOyIBQuery() = default;

void TOyIBQuery::DoBeforeOpen()
{
    const QString text = SQLText();
    const QString cleaned = OyAdQueryDialect::CleanIBMarkers(text);
    if (cleaned != text)
        SetSQLText(cleaned);
    // The echo runs after the cleaning, so the file holds the text Firebird actually receives.
    EchoSQL();
    TFbDataSet::DoBeforeOpen();
}

void TOyIBQuery::EchoSQL()
{
    try {
        if (!OySqlEcho::SwitchOn())
            return;
        QStringList lines = SQL();
        TParams &params = Params();
        if (params.Count() > 0) {
            lines << QStringLiteral("//Parameters");
            for (const TParam &p : params)
                lines << p.AsString();
        }
        OySqlEcho::Write(QStringLiteral("sqlquery.txt"), QByteArray("\xEF\xBB\xBF") + (lines.join(u'\n') + u'\n').toUtf8(),
                         false);
    } catch (...) {
        // The echo is a diagnostic: the query opens whatever happens to it.
    }
}
