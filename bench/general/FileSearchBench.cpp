// Language-file lookups: a file of N entries, 100,000 texts translated (and found) per
// run, against a plain QHash lookup of the same keys; loading a file of 20,000 entries
// against reading it into a QHash by hand. The time per lookup must not grow with the
// file (compare the rows of 2,000, 20,000 and 200,000 entries).

#include "FileSearch.h"

#include "BenchSupport.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QTemporaryDir>

#include <memory>
#include <random>

namespace {

using benchsupport::Run;

// Each lookup run asks for this many texts: odd positions draw a random existing key, even ones a
// text that has no entry.
constexpr int kLookups = 100000;

// Writes a language file of the given number of key=value lines with CRLF ends after a line
// starting with ';', and keeps the same pairs in a QHash and a key list for the checks and the
// anchor.
struct Fixture
{
    explicit Fixture(int entries)
    {
        QString text = QStringLiteral("; language file\r\n");
        // Seeded with the entry count, so a given size always gets the same lookup sequence; both
        // 20,000-entry fixtures draw identical keys.
        std::mt19937 random(entries);
        for (int i = 0; i < entries; ++i) {
            const QString key = QStringLiteral("Türkçe metin numarası %1 için açıklama").arg(i);
            const QString value = QStringLiteral("English text number %1 with a description").arg(i);
            text += key + u'=' + value + QStringLiteral("\r\n");
            plain.insert(key, value);
            keys << key;
        }
        // Half the texts have an entry, half have none (translated to themselves).
        for (int i = 0; i < kLookups; ++i)
            lookups << (i % 2 ? keys[int(random() % entries)] : QStringLiteral("Girişi olmayan metin %1").arg(i));
        // The file lives inside dir, so it is removed when the Fixture goes away.
        path = dir.filePath(QStringLiteral("english.lng"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // The QFile closes when the constructor ends, before any side reads the file.
        file.write(text.toUtf8());
    }

    QTemporaryDir dir;
    QString path;
    QStringList keys;
    QStringList lookups;
    QHash<QString, QString> plain;
};

// Every lookup answered through the plain hash, as the file's entries would.
qsizetype PlainLookups(const Fixture &f)
{
    // Each text counts the length of its value, or its own length when it has no entry; this total
    // is what every lookup side must match.
    qsizetype size = 0;
    for (const QString &text : f.lookups)
        size += f.plain.value(text, text).size();
    return size;
}

template <class Lookup>
benchsupport::Side Lookups(const Fixture &f, qsizetype expected, Lookup lookup)
{
    // Captures f by reference, so the Fixture must outlive each Compare using the Side; lookup is
    // copied in.
    return [&f, expected, lookup](Run &run) {
        qsizetype size = 0;
        for (const QString &text : f.lookups)
            size += lookup(text).size();
        if (size != expected)
            run.Fail("the texts did not translate as the file says");
    };
}

} // namespace

int main()
{
    {
        const Fixture f(20000);
        benchsupport::Compare(
            "load a language file of 20,000 entries", "TFileSearch::SetFilename",
            [&](Run &run) {
                // The search object is built and loaded inside the run, so the time covers
                // construction and the whole load.
                TFileSearch search;
                search.SetFilename(f.path);
                if (search.Find(f.keys.last(), false) != f.plain.value(f.keys.last()))
                    run.Fail("the last entry was not found");
            },
            "QFile read into a QHash by hand", [&](Run &run) {
                QFile file(f.path);
                file.open(QIODevice::ReadOnly);
                const QString text = QString::fromUtf8(file.readAll());
                QHash<QString, QString> hash;
                // The comment line has no '=' and is skipped; trimming the value drops the '\r'
                // left by splitting on '\n' alone.
                for (const QStringView line : QStringView(text).split(u'\n')) {
                    const qsizetype equals = line.indexOf(u'=');
                    if (equals > 0)
                        hash.insert(line.left(equals).toString(), line.mid(equals + 1).trimmed().toString());
                }
                // Keys are all distinct, so a complete read yields exactly the fixture's entry
                // count.
                if (hash.size() != f.plain.size())
                    run.Fail("entries missing");
            });
    }
    {
        // A damaged language file: 60 MB on one line, no entry at all. Its load must cost
        // what reading the text costs, nothing per character more.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("language.lng"));
        {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            // Each block is 11 characters of prefix plus 1,048,576 'x' with no line break, so 60
            // blocks make one line.
            const QByteArray block = QByteArray("Uzun satir=") + QByteArray(1 << 20, 'x');
            for (int i = 0; i < 60; ++i)
                file.write(block);
        }
        benchsupport::Compare(
            "load a one-line language file of 60 MB, translate 1,000 texts", "TFileSearch::SetFilename",
            [&](Run &run) {
                TFileSearch search;
                search.SetFilename(path);
                for (int i = 0; i < 1000; ++i)
                    if (search.Translate(QStringLiteral("Metin %1").arg(i)) != QStringLiteral("Metin %1").arg(i))
                        run.Fail("a text without an entry was translated");
            },
            "QFile read into a QString by hand", [&](Run &run) {
                QFile file(path);
                file.open(QIODevice::ReadOnly);
                const QString text = QString::fromUtf8(file.readAll());
                // 60 × (1,048,576 + 11) = 62,915,220 characters, and every byte is ASCII, so the
                // characters equal the bytes.
                if (text.size() != 60 * ((1 << 20) + 11))
                    run.Fail("the text was not read whole");
            });
    }
    for (const int entries : {2000, 20000, 200000}) {
        const Fixture f(entries);
        // The file is loaded outside Compare, so both comparisons below time lookups only.
        TFileSearch search;
        search.SetFilename(f.path);
        // Find(text, true) is held to the same total as Translate, so for an absent key it must
        // answer the text itself.
        const qsizetype expected = PlainLookups(f);
        // The English locale writes 20000 as "20,000" in the work's name.
        const std::string size = QLocale(QLocale::English).toString(entries).toStdString();
        // The same anchor side serves both comparisons of this size.
        const benchsupport::Side plain = Lookups(f, expected, [&f](const QString &text) { return f.plain.value(text, text); });
        benchsupport::Compare("translate 100,000 texts, file of " + size + " entries", "TFileSearch::Translate",
                              Lookups(f, expected, [&search](const QString &text) { return search.Translate(text); }),
                              "QHash::value", plain);
        benchsupport::Compare("find 100,000 keys, file of " + size + " entries", "TFileSearch::Find",
                              Lookups(f, expected, [&search](const QString &text) { return search.Find(text, true); }),
                              "QHash::value", plain);
    }
    return benchsupport::ExitCode();
}
