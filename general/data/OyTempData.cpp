#include "OyTempData.h"

#include "OyGenelU.h"
#include "SqlText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// The process-wide counter of default table names; raised before each use.
int nextTableNumber()
{
    static int counter = 0;
    return ++counter;
}

QString quoted(const QString &text)
{
    return platform::SqlText::Literal(text);
}

QString classNameOf(const QObject *object)
{
    const QString name = QString::fromLatin1(object->metaObject()->className());
    const int colon = name.lastIndexOf(u':');
    return colon < 0 ? name : name.mid(colon + 1);
}

// Deletes the database file and its companions, but only when no connection holds it:
// every connection keeps a shared flock, so the exclusive one fails while any is open.
void deleteUnlessHeld(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            ::unlink((native + suffix).constData());
        ::unlink(native.constData());
    }
    ::close(fd);
}

bool isExactly(const QMetaObject *cls, const QMetaObject &wanted)
{
    return cls == &wanted;
}

bool inheritsClass(const QMetaObject *cls, const QMetaObject &wanted)
{
    for (const QMetaObject *m = cls; m; m = m->superClass())
        if (m == &wanted)
            return true;
    return false;
}

// The field class CopyStructure makes for a source field; nullptr skips the field.
// Scaled numbers and time stamps are checked before the float and date-time classes
// they descend from here, so each keeps its own class.
const QMetaObject *copiedFieldClass(const TField *source)
{
    const QMetaObject *cls = source->metaObject();
    struct Rule
    {
        const QMetaObject *from;
        const QMetaObject *to;
    };
    static const Rule rules[] = {
        {&TStringField::staticMetaObject, &TStringField::staticMetaObject},
        {&TSmallintField::staticMetaObject, &TSmallintField::staticMetaObject},
        {&TIntegerField::staticMetaObject, &TIntegerField::staticMetaObject},
        {&TLargeintField::staticMetaObject, &TLargeintField::staticMetaObject},
        {&TBooleanField::staticMetaObject, &TBooleanField::staticMetaObject},
        {&TBCDField::staticMetaObject, &TBCDField::staticMetaObject},
        {&TFMTBCDField::staticMetaObject, &TFMTBCDField::staticMetaObject},
        {&TFloatField::staticMetaObject, &TFloatField::staticMetaObject},
        {&TDateField::staticMetaObject, &TDateTimeField::staticMetaObject},
        {&TTimeField::staticMetaObject, &TTimeField::staticMetaObject},
        {&TSQLTimeStampField::staticMetaObject, &TSQLTimeStampField::staticMetaObject},
        {&TDateTimeField::staticMetaObject, &TDateTimeField::staticMetaObject},
        {&TBlobField::staticMetaObject, &TBlobField::staticMetaObject},
    };
    for (const Rule &rule : rules)
        if (inheritsClass(cls, *rule.from))
            return rule.to;
    return nullptr;
}

// Ends a DisableControls on every dataset given, also when an error leaves early.
class ControlsOff
{
public:
    explicit ControlsOff(std::initializer_list<TDataSet *> dataSets) : m_dataSets(dataSets)
    {
        for (TDataSet *ds : m_dataSets)
            ds->DisableControls();
    }
    ~ControlsOff()
    {
        for (TDataSet *ds : m_dataSets)
            ds->EnableControls();
    }

private:
    QList<TDataSet *> m_dataSets;
};

} // namespace

/// A shared flock on the database file for as long as a connection is open on it.
class TOyTempData::FileLock
{
public:
    explicit FileLock(const QString &path)
    {
        const QByteArray native = QFile::encodeName(path);
        // A deleter may unlink the file between our open and our lock: lock again
        // until the locked file is the one the name shows.
        for (int attempt = 0; attempt < 10; ++attempt) {
            m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (m_fd < 0)
                throw EDatabaseError(QStringLiteral("Cannot open the database file %1").arg(path));
            ::flock(m_fd, LOCK_SH);
            struct stat held{}, named{};
            if (::fstat(m_fd, &held) == 0 && ::stat(native.constData(), &named) == 0 && held.st_ino == named.st_ino
                && held.st_dev == named.st_dev)
                return;
            ::close(m_fd);
            m_fd = -1;
        }
        throw EDatabaseError(QStringLiteral("Cannot lock the database file %1").arg(path));
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int m_fd = -1;
};

TOyTempData::TOyTempData(QObject *owner)
    : TOyAdQuery(owner), FDatabaseName(QStringLiteral("./DATA/Temp.oydb"))
{
    FTableName = classNameOf(this) + u'_' + QString::number(nextTableNumber());
}

TOyTempData::~TOyTempData()
{
    try {
        if (Active())
            SetActive(false);
        CloseConnection();
    } catch (...) {
        // Nothing escapes a destructor; the file lock goes with the object.
    }
}

void TOyTempData::SetDatabaseName(const QString &value)
{
    if (value == FDatabaseName)
        return;
    FDatabaseName = value;
    if (FAdConnection) {
        SetActive(false);
        FAdConnection->SetParam(QStringLiteral("Database"), FilePath());
    }
}

QString TOyTempData::FilePath() const
{
    QString name = FDatabaseName;
    name.replace(u'\\', u'/');
    return QDir::cleanPath(QDir::current().absoluteFilePath(name));
}

void TOyTempData::CloseConnection()
{
    if (FAdConnection && FAdConnection->Connected()) {
        CommitIfInTransaction();
        FAdConnection->Close();
    }
    FLock.reset();
}

void TOyTempData::ConnectDatabase(bool mayDelete)
{
    const QString path = FilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw EDatabaseError(QStringLiteral("Cannot create the folder of %1").arg(path));
    if (FAdConnection)
        CloseConnection();
    else
        FAdConnection = new TADConnection(this);
    if (mayDelete && FDatabaseDelete && QFileInfo::exists(path))
        deleteUnlessHeld(path);
    FAdConnection->SetDriverName(QStringLiteral("SQLite"));
    FAdConnection->SetParams({QStringLiteral("Database=") + path, QStringLiteral("DriverId=SQLite")});
    FLock = std::make_unique<FileLock>(path);
    try {
        FAdConnection->Open();
        // Every post commits: with the default rollback journal and full sync each
        // commit waits for the disk several times; WAL with NORMAL waits at checkpoints.
        FAdConnection->ExecSQLScalar(QStringLiteral("PRAGMA journal_mode=WAL"));
        FAdConnection->ExecSQL(QStringLiteral("PRAGMA synchronous=NORMAL"));
    } catch (...) {
        FAdConnection->Close();
        FLock.reset();
        throw;
    }
}

void TOyTempData::CommitIfInTransaction()
{
    if (FAdConnection && FAdConnection->Connected() && FAdConnection->InTransaction())
        FAdConnection->Commit();
}

void TOyTempData::RunWork(const QString &sql)
{
    FAdTempQuery->Close();
    FAdTempQuery->SetSQLText(sql);
    FAdTempQuery->ExecSQL();
}

bool TOyTempData::LookUpWork(const QString &sql)
{
    FAdTempQuery->Close();
    FAdTempQuery->SetSQLText(sql);
    FAdTempQuery->Open();
    const bool found = !FAdTempQuery->IsEmpty();
    // An open cursor would hold the table against DROP and make each commit fetch it.
    FAdTempQuery->Close();
    return found;
}

bool TOyTempData::TableExists()
{
    return LookUpWork(QStringLiteral("SELECT * FROM SQLITE_MASTER WHERE NAME=") + quoted(FTableName));
}

bool TOyTempData::HasDataField() const
{
    for (TField *field : Fields())
        if (field->FieldKind() == fkData)
            return true;
    return false;
}

QString TOyTempData::ColumnType(const QMetaObject *FieldType, int Size, bool ForCreateTable)
{
    if (!FieldType)
        return QString();
    const QString size = QStringLiteral("(%1)").arg(Size);
    if (ForCreateTable) {
        // First match in this order, the class or a descendant; a time stamp is asked
        // before the date-time class it descends from here.
        struct Row
        {
            const QMetaObject *cls;
            const char *type;
        };
        static const Row rows[] = {
            {&TWideStringField::staticMetaObject, "NVARCHAR"},
            {&TStringField::staticMetaObject, "VARCHAR"},
            {&TSmallintField::staticMetaObject, "INTEGER"},
            {&TIntegerField::staticMetaObject, "INTEGER"},
            {&TWordField::staticMetaObject, "INTEGER"},
            {&TAutoIncField::staticMetaObject, "INTEGER"},
            {&TLargeintField::staticMetaObject, "BIGINT"},
            {&TBooleanField::staticMetaObject, "BOOLEAN"},
            {&TFloatField::staticMetaObject, "FLOAT"},
            {&TDateField::staticMetaObject, "DATE"},
            {&TTimeField::staticMetaObject, "TIME"},
            {&TSQLTimeStampField::staticMetaObject, "TIMESTAMP"},
            {&TDateTimeField::staticMetaObject, "DATETIME"},
            {&TWideMemoField::staticMetaObject, "NTEXT"},
            {&TBlobField::staticMetaObject, "BLOB"},
        };
        for (const Row &row : rows) {
            if (!inheritsClass(FieldType, *row.cls))
                continue;
            const QString type = QString::fromLatin1(row.type);
            return row.cls == &TWideStringField::staticMetaObject || row.cls == &TStringField::staticMetaObject
                       ? type + size
                       : type;
        }
        return QString();
    }
    if (isExactly(FieldType, TWideStringField::staticMetaObject))
        return Size > 0 ? QStringLiteral("NVARCHAR") + size : QStringLiteral("NVARCHAR");
    if (isExactly(FieldType, TStringField::staticMetaObject))
        return Size > 0 ? QStringLiteral("VARCHAR") + size : QStringLiteral("VARCHAR");
    struct Row
    {
        const QMetaObject *cls;
        const char *type;
    };
    static const Row exact[] = {
        {&TSmallintField::staticMetaObject, "INTEGER"},    {&TIntegerField::staticMetaObject, "INTEGER"},
        {&TWordField::staticMetaObject, "INTEGER"},        {&TAutoIncField::staticMetaObject, "INTEGER"},
        {&TLargeintField::staticMetaObject, "BIGINT"},     {&TBooleanField::staticMetaObject, "BOOLEAN"},
        {&TFloatField::staticMetaObject, "FLOAT"},         {&TCurrencyField::staticMetaObject, "FLOAT"},
        {&TBCDField::staticMetaObject, "FLOAT"},           {&TFMTBCDField::staticMetaObject, "FLOAT"},
        {&TDateField::staticMetaObject, "DATE"},           {&TTimeField::staticMetaObject, "TIME"},
        {&TDateTimeField::staticMetaObject, "DATETIME"},   {&TSQLTimeStampField::staticMetaObject, "TIMESTAMP"},
        {&TWideMemoField::staticMetaObject, "BLOB"},       {&TBlobField::staticMetaObject, "BLOB"},
        {&TMemoField::staticMetaObject, "BLOB"},           {&TGraphicField::staticMetaObject, "BLOB"},
    };
    for (const Row &row : exact)
        if (isExactly(FieldType, *row.cls))
            return QString::fromLatin1(row.type);
    return QString();
}

QString TOyTempData::CreateTableSQL() const
{
    QStringList columns;
    for (TField *field : Fields()) {
        if (field->FieldKind() != fkData)
            continue;
        // A class outside the type table gets a column without a type.
        QString column = (field->FieldName() + u' ' + ColumnType(field->metaObject(), field->Size(), true)).trimmed();
        if (field->Index() == 0)
            column += QStringLiteral("  NOT NULL PRIMARY KEY AUTOINCREMENT");
        columns << column;
    }
    return QStringLiteral("CREATE TABLE ") + FTableName + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
           + u')';
}

void TOyTempData::SetActive(bool Value)
{
    if (Value == Active())
        return;
    if (!Value) {
        CommitIfInTransaction();
        TOyAdQuery::SetActive(false);
        return;
    }
    if (FTableName.isEmpty())
        FTableName = classNameOf(this) + u'_' + QString::number(nextTableNumber());
    ConnectDatabase(true);
    if (!FAdTempQuery)
        FAdTempQuery = new TADQuery(this);
    FAdTempQuery->SetConnection(FAdConnection);

    const bool exists = TableExists();
    bool same = true;
    if (exists && HasDataField()) {
        try {
            FAdTempQuery->Close();
            FAdTempQuery->SetSQLText(QStringLiteral("SELECT * FROM ") + FTableName);
            FAdTempQuery->Open();
            for (TField *field : Fields())
                if (field->FieldKind() == fkData && !FAdTempQuery->FindField(field->FieldName())) {
                    same = false;
                    break;
                }
        } catch (const EDatabaseError &) {
            // A table that cannot be read is kept as it is: the open below says why.
        }
        FAdTempQuery->Close();
    }
    if (FieldCount() > 0) {
        if (FTableDelete || !same) {
            if (exists)
                RunWork(QStringLiteral("DROP TABLE ") + FTableName);
            RunWork(CreateTableSQL());
        } else if (!exists) {
            RunWork(CreateTableSQL());
        }
    } else if (!exists) {
        return;
    }
    FKeyIsRowId = KeyIsRowId();
    SetConnection(FAdConnection);
    if (!FOy_SQL.join(u'\n').trimmed().isEmpty())
        SetSQL(FOy_SQL);
    else
        SetSQL({QStringLiteral("SELECT * FROM ") + FTableName});
    FAdConnection->StartTransaction();
    TOyAdQuery::SetActive(true);
}

TField *TOyTempData::EmptyKeyField() const
{
    if (State() != dsInsert || FieldCount() == 0 || !FAdConnection || !FAdConnection->Connected())
        return nullptr;
    TField *key = Fields()[0];
    if (key->FieldKind() != fkData || !key->IsNull()
        || !(qobject_cast<TIntegerField *>(key) || qobject_cast<TLargeintField *>(key)))
        return nullptr;
    return key;
}

bool TOyTempData::KeyIsRowId()
{
    if (FieldCount() == 0 || Fields()[0]->FieldKind() != fkData)
        return false;
    const QString table = quoted(FTableName);
    return LookUpWork(QStringLiteral("SELECT 1 FROM pragma_table_info(%1) WHERE pk=1 AND name=%2 COLLATE NOCASE"
                                     " AND upper(type)='INTEGER' AND (SELECT COUNT(*) FROM pragma_table_info(%1)"
                                     " WHERE pk>0)=1")
                          .arg(table, quoted(Fields()[0]->FieldName())));
}

void TOyTempData::DoBeforePost()
{
    TOyAdQuery::DoBeforePost();
    // A new row must be found again to change or delete it after the post. A rowid
    // key is read back after the insert (InternalApply); any other first column
    // gets the next number now.
    TField *key = EmptyKeyField();
    if (!key || FKeyIsRowId)
        return;
    const QString table = UpdateTable();
    qint64 next = FAdConnection->ExecSQLScalar(
                                   QStringLiteral("SELECT COALESCE(MAX(%1),0)+1 FROM %2").arg(key->FieldName(), table))
                      .toLongLong();
    try {
        // A number handed out before and deleted since is not given again.
        next = std::max(next, FAdConnection->ExecSQLScalar(
                                  QStringLiteral("SELECT seq+1 FROM sqlite_sequence WHERE name=:N"), {table})
                                  .toLongLong());
    } catch (const EDatabaseError &) {
        // No table of the file has a counter: there is no sqlite_sequence.
    }
    key->SetAsLargeInt(next);
}

void TOyTempData::InternalApply(const TRecordChange &change)
{
    TField *key = change.Kind == ukInsert && FKeyIsRowId ? EmptyKeyField() : nullptr;
    TOyAdQuery::InternalApply(change);
    if (key && LastInsertRowId() > 0)
        key->SetAsLargeInt(LastInsertRowId());
}

void TOyTempData::DoAfterPost()
{
    TOyAdQuery::DoAfterPost();
    CommitIfInTransaction();
}

void TOyTempData::DoAfterDelete()
{
    TOyAdQuery::DoAfterDelete();
    CommitIfInTransaction();
}

void TOyTempData::DoAfterClose()
{
    TOyAdQuery::DoAfterClose();
    CloseConnection();
}

void TOyTempData::EmptyDataSet()
{
    if (State() == dsInsert)
        Cancel();
    if (!Active() || IsEmpty())
        return;
    RunWork(QStringLiteral("DELETE FROM ") + FTableName);
    CommitIfInTransaction();
    SetActive(false);
    SetActive(true);
}

void TOyTempData::CreateField(const QMetaObject *FieldType, const QString &FieldName, int FieldSize, int Index)
{
    const QString definition = (FieldName + u' ' + ColumnType(FieldType, FieldSize, false)).trimmed();
    SetActive(false);
    // The first open makes the connection and the work query; one connection serves
    // both, so nothing the work query runs waits in a transaction nobody commits.
    if (!FAdConnection) {
        SetActive(true);
        SetActive(false);
    }
    if (!FAdTempQuery)
        FAdTempQuery = new TADQuery(this);
    FAdTempQuery->SetConnection(FAdConnection);
    // A closed connection is opened again as it is, the file kept.
    if (!FAdConnection->Connected())
        ConnectDatabase(false);

    TField *field = CreateFieldOfClass(FieldType, this);
    if (!field)
        throw EDatabaseError(QStringLiteral("%1 is not a field class").arg(FieldType ? FieldType->className() : "nullptr"));
    field->setObjectName(objectName() + FieldName);
    field->SetFieldName(FieldName);
    field->SetFieldKind(fkData);
    if (FieldSize > 0
        && (isExactly(FieldType, TStringField::staticMetaObject) || isExactly(FieldType, TWideStringField::staticMetaObject)))
        field->SetSize(FieldSize);
    field->SetDataSet(this);
    if (Index >= 0)
        field->SetIndex(Index);

    // A kept table may have the column from an earlier run: adding it again would fail.
    if (TableExists()
        && !LookUpWork(QStringLiteral("SELECT 1 FROM pragma_table_info(%1) WHERE name=%2 COLLATE NOCASE")
                           .arg(quoted(FTableName), quoted(FieldName))))
        RunWork(QStringLiteral("ALTER TABLE ") + FTableName + QStringLiteral(" ADD ") + definition);
    SetActive(true);
}

void TOyTempData::CopyStructure(TDataSet *SourceDataSet)
{
    if (!SourceDataSet)
        return;
    if (!SourceDataSet->Active())
        SourceDataSet->Open();
    if (SourceDataSet->FieldCount() == 0)
        return;
    SetActive(true);
    SetActive(false);
    {
        ControlsOff disabled{this};
        for (TField *source : SourceDataSet->Fields()) {
            if (FindField(source->FieldName()))
                continue;
            if (const QMetaObject *cls = copiedFieldClass(source))
                CreateField(cls, source->FieldName(), source->Size(), -1);
        }
    }
    SetActive(true);
}

void TOyTempData::CopyRecord(TOyGenelCmp *OyGenel, TDataSet *Source, const QStringList &NotFields, bool AllRecords)
{
    Q_UNUSED(OyGenel); // the record copy needs no component state
    if (!Source || !Source->Active() || Source->IsEmpty())
        return;
    bool common = false;
    for (TField *field : Source->Fields())
        if (FindField(field->FieldName())) {
            common = true;
            break;
        }
    if (!common)
        return;
    if (!AllRecords) {
        Append();
        TOyGenelCmp::AssignDsRecord(Source, this, NotFields);
        Post();
        return;
    }
    ControlsOff disabled{Source, this};
    Source->First();
    while (!Source->Eof()) {
        Append();
        TOyGenelCmp::AssignDsRecord(Source, this, NotFields);
        Post();
        Source->Next();
    }
}
