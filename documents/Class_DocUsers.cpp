#include "documents/Class_DocUsers.h"

#include "core/FieldFlags.h"
#include "platform/TDatabase.h"

namespace {

TDatabase *DocUserDatabase(const TDocUser &doc, TDatabase *db)
{
    if (!db || doc.Id < 1)
        throw EDistributor(QStringLiteral("Le document « %1 » n'est pas encore enregistré : son contenu ne peut "
                                          "pas être lu ni écrit.")
                               .arg(doc.Libelle));
    return db;
}

} // namespace

QByteArray TDocUser::GetContent() const
{
    QByteArray content;
    WithDistributorErrors([&] {
        TQuery q(DocUserDatabase(*this, m_db));
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT CONTENU FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(Id);
        q.Open();
        if (!q.IsEmpty() && !q.Fields(0).IsNull())
            content = q.Fields(0).AsString().toLatin1();
    });
    return content;
}

void TDocUser::SaveContent(const QByteArray &rtf)
{
    WithDistributorErrors([&] {
        TQuery q(DocUserDatabase(*this, m_db));
        q.SQL().Add(QStringLiteral("UPDATE DOCUMENT_USER SET CONTENU = :sContenu WHERE DOCUMENT_USER_ID = :iId"));
        q.ParamByName(QStringLiteral("sContenu")).SetAsString(QString::fromLatin1(rtf));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(Id);
        q.ExecSQL();
        if (q.RowsAffected() < 1)
            throw EDistributor(QStringLiteral("Le document %1 (« %2 ») n'existe pas dans la base de données : son "
                                              "contenu n'a pas été enregistré.")
                                   .arg(Id)
                                   .arg(Libelle));
    });
}

TDocUsers::TDocUsers(TDatabase *db) : TDistributor(false, db)
{
    Load();
}

void TDocUsers::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT DOCUMENT_USER_ID, LIBELLE, TYPE_DOC, FLG_EN_TETE, FLG_ADRESSE, TYPE_ENVOI, "
                               "FLG_VIREMENT FROM DOCUMENT_USER ORDER BY LIBELLE");
    KeyField = QStringLiteral("DOCUMENT_USER_ID");
    CounterName = QStringLiteral("DOCUMENT_USER");
}

void TDocUsers::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *d = new TDocUser;
        Items.append(d);
        d->m_db = q.Database();
        d->Id = q.FieldByName(QStringLiteral("DOCUMENT_USER_ID")).AsInteger();
        d->Libelle = q.FieldByName(QStringLiteral("LIBELLE")).AsString();
        d->TypeDoc = q.FieldByName(QStringLiteral("TYPE_DOC")).AsInteger();
        d->EnTete = FlagIsOne(q.FieldByName(QStringLiteral("FLG_EN_TETE")));
        d->Adresse = FlagIsOne(q.FieldByName(QStringLiteral("FLG_ADRESSE")));
        d->Virement = FlagIsOne(q.FieldByName(QStringLiteral("FLG_VIREMENT")));
        d->TypeEnvoi = q.FieldByName(QStringLiteral("TYPE_ENVOI")).AsInteger();
        d->Systeme = d->Id < kFirstSchoolDocUserId;
        q.Next();
    }
}

void TDocUsers::WriteItem(int index)
{
    TDocUser *d = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("LIBELLE")).SetAsString(d->Libelle);
    q.FieldByName(QStringLiteral("TYPE_DOC")).SetAsInteger(d->TypeDoc);
    q.FieldByName(QStringLiteral("TYPE_ENVOI")).SetAsInteger(d->TypeEnvoi);
    SetFlagOneOrZero(q.FieldByName(QStringLiteral("FLG_EN_TETE")), d->EnTete);
    SetFlagOneOrZero(q.FieldByName(QStringLiteral("FLG_ADRESSE")), d->Adresse);
    SetFlagOneOrZero(q.FieldByName(QStringLiteral("FLG_VIREMENT")), d->Virement);
}

TDocUser *TDocUsers::FindById(int id) const
{
    return FindItemById<TDocUser>(Items, id);
}

TDocUser *TDocUsers::Add(TDocUser *item)
{
    item->m_db = Query->Database();
    TDistributor::Add(item);
    return item;
}
