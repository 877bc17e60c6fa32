/*
 * Holds the families' platform accounts and the links that tie pupils to them, both read whole
 * into memory. Lookups and the choice of a free login work on the loaded items, so they see
 * additions not yet written but not rows another workstation has added since. IsFratrieTerminee
 * alone also queries the database, to compare pupils who share a responsable with the links held
 * here. Passwords are clear in the items and enciphered in the table.
 */
#include "model/student/Class_Parents.h"

#include "core/FieldFlags.h"
#include "core/Secrets.h"

#include <QSet>


TParent *TParents::FindById(int id) const
{
    return FindItemById<TParent>(Items, id);
}

// Gathers the logins in use, then tries the wanted one and numbered variants until one is free. It
// reserves nothing: two calls without storing the first result can give the same login.
QString TParents::RendLoginUnique(const QString &login, const QString &loginGarde) const
{
    // The account holding the kept login is the one being renamed: its own
    // login is no clash.
    QSet<QString> pris;
    for (TBaseObject *item : Items) {
        const QString &code = static_cast<const TParent *>(item)->CODE_LOGIN;
        if (loginGarde.isEmpty() || code != loginGarde)
            pris.insert(code);
    }
    QString candidat = login;
    // The number is added to the original login, not to the last candidate: with "martin" and
    // "martin1" taken, the result is "martin2", not "martin12". The loop ends because the set of
    // taken logins is finite.
    for (int n = 1; pris.contains(candidat); ++n)
        candidat = login + QString::number(n);
    return candidat;
}

void TParents::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM PARENT ORDER BY PARENT_ID");
    KeyField = QStringLiteral("PARENT_ID");
    CounterName = QStringLiteral("PARENT");
}

void TParents::LoadItems()
{
    while (!Query->Eof()) {
        auto *p = new TParent;
        p->Id = Query->FieldByName(QStringLiteral("PARENT_ID")).AsInteger();
        p->CODE_LOGIN = Query->FieldByName(QStringLiteral("CODE_LOGIN")).AsString();
        // Enciphered under the school key; a clear value of an older database
        // comes back as it is. A value this workstation cannot decipher
        // raises rather than pass for an empty password.
        p->MOT_PASSE = Secrets::Decrypt(Query->FieldByName(QStringLiteral("MOT_PASSE")).AsString());
        p->NOM = Query->FieldByName(QStringLiteral("NOM")).AsString();
        p->PRENOM = Query->FieldByName(QStringLiteral("PRENOM")).AsString();
        p->TYPE_CIVILITE = Query->FieldByName(QStringLiteral("TYPE_CIVILITE")).AsInteger();
        p->FLG_STATUT = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_STATUT")));
        p->FLG_RESP2 = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_RESP2")));
        p->DATE_MODIF = Query->FieldByName(QStringLiteral("DATE_MODIF")).AsDateTime();
        Items.append(p);
        Query->Next();
    }
}

void TParents::WriteItem(int index)
{
    const TParent *p = GetItem(index);
    SetFieldText(Query->FieldByName(QStringLiteral("CODE_LOGIN")), p->CODE_LOGIN);
    // Enciphered at each write, so a clear value loaded from an older database is stored
    // enciphered once its row is written again.
    SetFieldText(Query->FieldByName(QStringLiteral("MOT_PASSE")), Secrets::Encrypt(p->MOT_PASSE));
    SetFieldText(Query->FieldByName(QStringLiteral("NOM")), p->NOM);
    SetFieldText(Query->FieldByName(QStringLiteral("PRENOM")), p->PRENOM);
    SetFieldIntegerAlways(Query->FieldByName(QStringLiteral("TYPE_CIVILITE")), p->TYPE_CIVILITE);
    SetFlagOneOrNull(Query->FieldByName(QStringLiteral("FLG_STATUT")), p->FLG_STATUT);
    SetFlagOneOrNull(Query->FieldByName(QStringLiteral("FLG_RESP2")), p->FLG_RESP2);
    SetStamp(Query->FieldByName(QStringLiteral("DATE_MODIF")), p->DATE_MODIF);
}

TParentEleve *TParentsEleves::FindById(int id) const
{
    return FindItemById<TParentEleve>(Items, id);
}

// The loop does not stop at the first match, so the last one in the list wins: with links 12 and
// 40 for the same pupil and role, link 40 is returned. Null when there is none.
TParentEleve *TParentsEleves::FindByEleve(int eleveId, bool second) const
{
    TParentEleve *found = nullptr;
    for (TBaseObject *item : Items) {
        auto *link = static_cast<TParentEleve *>(item);
        if (link->ELEVE_ID == eleveId && link->FLG_RESP2 == second)
            found = link;
    }
    return found;
}

// Neither flag is tested, so links of a second responsable and links without access are included.
// What the list already holds is kept.
void TParentsEleves::AjouteFratrie(int parentId, QStringList &list) const
{
    for (TBaseObject *item : Items) {
        const auto *link = static_cast<const TParentEleve *>(item);
        if (link->PARENT_ID == parentId)
            list.append(QString::number(link->Id));
    }
}

// Asks the database which pupils share a responsable, then checks each against the links in
// memory. If pupils 5 and 9 share the names and only 5 has a first-responsable link, the answer is
// false.
bool TParentsEleves::IsFratrieTerminee(int year) const
{
    if (Items.isEmpty())
        return false;
    // Pupils of the year, still there, whose first responsable's names are
    // shared by two or more secondary pupils of the year.
    TQueryInternal q;
    q.SetRequestLive(false);
    // The inner select counts study rows per pair of names and keeps the pairs found more than
    // once; the outer one finds the pupils behind those pairs. Blank surnames are dropped,
    // otherwise pupils with no responsable entered would pass for siblings. Null names drop out as
    // well, since they equal nothing in the join.
    q.SQL().Add(QStringLiteral(
        "SELECT ADRESSE.ELEVE_ID FROM "
        "(SELECT ADRESSE.NOM_RESP, ADRESSE.PRENOM_RESP, COUNT(*) TOT FROM ADRESSE, ETUDES "
        " WHERE ETUDES.DATE_SORTIE IS NULL AND ETUDES.ANNEE_SCOLAIRE = :nAnnee1 "
        " AND (ETUDES.FLG_FONDAMENTAL = 0 OR ETUDES.FLG_FONDAMENTAL IS NULL) "
        " AND ADRESSE.ELEVE_ID = ETUDES.ELEVE_ID "
        " GROUP BY ADRESSE.NOM_RESP, ADRESSE.PRENOM_RESP HAVING COUNT(*) > 1) TAB1, ADRESSE, ETUDES "
        "WHERE ADRESSE.NOM_RESP = TAB1.NOM_RESP AND ADRESSE.PRENOM_RESP = TAB1.PRENOM_RESP "
        " AND ETUDES.DATE_SORTIE IS NULL AND ETUDES.ANNEE_SCOLAIRE = :nAnnee2 "
        " AND ADRESSE.ELEVE_ID = ETUDES.ELEVE_ID AND ADRESSE.NOM_RESP <> '' "
        " AND ADRESSE.ELEVE_ID IN (SELECT ELEVE_ID FROM ELEVES)"));
    // Both halves need the same year, or pupils of one year would be matched against names counted
    // in another.
    q.ParamByName(QStringLiteral("nAnnee1")).SetAsInteger(year);
    q.ParamByName(QStringLiteral("nAnnee2")).SetAsInteger(year);
    q.Open();
    // Pupils who have a first-responsable link. FLG_STATUT is not looked at, so a link that gives
    // no access counts too.
    QSet<int> lies;
    for (TBaseObject *item : Items) {
        const auto *link = static_cast<const TParentEleve *>(item);
        if (!link->FLG_RESP2)
            lies.insert(link->ELEVE_ID);
    }
    // One pupil without a link settles the answer. When the query finds nobody, the result is
    // true.
    for (; !q.Eof(); q.Next())
        if (!lies.contains(q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger()))
            return false;
    return true;
}

void TParentsEleves::SetSQL()
{
    // The order matters to FindByEleve, whose "last link" is the one with the highest id among the
    // loaded rows.
    SelectSQL = QStringLiteral("SELECT * FROM PARENT_ELEVE ORDER BY PARENT_ELEVE_ID");
    KeyField = QStringLiteral("PARENT_ELEVE_ID");
    CounterName = QStringLiteral("PARENT_ELEVE");
}

void TParentsEleves::LoadItems()
{
    while (!Query->Eof()) {
        auto *link = new TParentEleve;
        link->Id = Query->FieldByName(QStringLiteral("PARENT_ELEVE_ID")).AsInteger();
        link->ELEVE_ID = Query->FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        link->PARENT_ID = Query->FieldByName(QStringLiteral("PARENT_ID")).AsInteger();
        link->FLG_STATUT = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_STATUT")));
        link->FLG_RESP2 = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_RESP2")));
        Items.append(link);
        Query->Next();
    }
}

void TParentsEleves::WriteItem(int index)
{
    const TParentEleve *link = GetItem(index);
    SetFieldIntegerAlways(Query->FieldByName(QStringLiteral("ELEVE_ID")), link->ELEVE_ID);
    SetFieldIntegerAlways(Query->FieldByName(QStringLiteral("PARENT_ID")), link->PARENT_ID);
    SetFlagOneOrNull(Query->FieldByName(QStringLiteral("FLG_STATUT")), link->FLG_STATUT);
    SetFlagOneOrNull(Query->FieldByName(QStringLiteral("FLG_RESP2")), link->FLG_RESP2);
}
