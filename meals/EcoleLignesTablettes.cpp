// The student lines that the meal tablets, hand scanners and kiosks receive,
// and the photo lists their synchronisation copies.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Collation.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QCollator>
#include <QHash>
#include <algorithm>
#include <vector>

namespace {

// Both ends of the exchange split on ";" and on line ends: a value holding
// one would shift every following field on the device.
QString LignesTablettesChamp(const QString &valeur)
{
    // Each separator becomes one space, so the text keeps its length and the line its number of
    // fields: "Rue Haute;12" leaves as "Rue Haute 12".
    QString v = valeur;
    for (QChar &c : v)
        if (c == QLatin1Char(';') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return v;
}

QString LignesTablettesArgent(Currency montant)
{
    return FloatToStr(montant.ToDouble());
}

// Reads the column through its text, so a blank or a value that is not a whole number gives 0
// instead of an error.
int LignesTablettesEntier(const TField &f)
{
    int n = 0;
    return TryStrToInt(f.AsString().trimmed(), n) ? n : 0;
}

// What the lines read of the study row of the year, the open row preferred
// as the pupil's own reader prefers it.
struct TLignesTablettesEtude
{
    QString CODE_IMPLANTATION;
    QString CODE_INTEXT;
};

// One entry per pupil for the whole year, without a filter on the site: the preferred row has to
// be chosen first and its site compared afterwards, otherwise a pupil who moved would still be
// found on his former site through the closed row.
QHash<int, TLignesTablettesEtude> LignesTablettesEtudes(int annee)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    // Within a pupil the open row comes first, then the latest exit date, then the highest
    // ETUDE_ID. With one row closed in January and another still open, the open one is read first.
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, CODE_IMPLANTATION, CODE_INTEXT FROM ETUDES "
                               "WHERE ANNEE_SCOLAIRE = :iAnnee "
                               "ORDER BY ELEVE_ID, CASE WHEN DATE_SORTIE IS NULL THEN 0 ELSE 1 END, "
                               "DATE_SORTIE DESC, ETUDE_ID DESC"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    QHash<int, TLignesTablettesEtude> etudes;
    for (; !q.Eof(); q.Next()) {
        const int id = q.Fields(0).AsInteger();
        // The first row of a pupil wins and the later ones are ignored, so the choice rests
        // entirely on the ORDER BY above.
        if (!etudes.contains(id))
            etudes.insert(id, {q.Fields(1).AsString(), q.Fields(2).AsString()});
    }
    return etudes;
}

// The pupils' meal balances of the year in one statement: what each paid and
// ate, and the outside body's part of both.
struct TLignesTablettesSolde
{
    // The organisme amounts are already contained in paye and consomme; they are a part to take
    // out again, never one to add.
    Currency paye, payeOrganisme, consomme, consommeOrganisme;
};

// The pupils of the year with a study row on the site: the lines of one site
// read the rows of its pupils only.
const char *const kLignesTablettesDuSite =
    " IN (SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee AND CODE_IMPLANTATION = :sSite)";

// Binds the two parameters of kLignesTablettesDuSite. A statement that appends that fragment must
// be bound here before it is opened, and its own year condition uses the same iAnnee name so that
// one value serves both places.
void LignesTablettesParametres(TQuery &q, int annee, const QString &site)
{
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("sSite")).SetAsString(site);
}

// Two grouped statements, payments then meals; the sums stay apart so that
// the balance is computed in money.
QHash<int, TLignesTablettesSolde> LignesTablettesSoldes(const TEcole &ecole, const QString &site)
{
    // A past year reads its meals from the archive table only when ARCHIV_REP is set as well;
    // payments come from REPAS_PAIEMENT in both cases.
    const QString repas = ecole.AnneePassee && GlobalParams.ARCHIV_REP ? QStringLiteral("ARCHIVES_REPAS_ELEVE")
                                                                      : QStringLiteral("REPAS_ELEVE");
    // A SUM whose CASE matches no row is NULL in SQL, as for a pupil without any organisme
    // payment; it has to count as zero money.
    auto money = [](const TField &f) { return f.IsNull() ? Currency() : f.AsCurrency(); };
    QHash<int, TLignesTablettesSolde> soldes;
    {
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, SUM(MONTANT), SUM(CASE WHEN FLG_CPAS = 1 THEN MONTANT END) "
                                   "FROM REPAS_PAIEMENT WHERE ANNEE_SCOLAIRE = :iAnnee AND ELEVE_ID") +
                    QLatin1String(kLignesTablettesDuSite) + QStringLiteral(" GROUP BY ELEVE_ID"));
        LignesTablettesParametres(q, ecole.AnneeScolaire, site);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            // The subscript creates the entry when it is missing. A pupil who only paid keeps zero
            // meals, and one who only ate gets his entry from the second statement.
            TLignesTablettesSolde &s = soldes[q.Fields(0).AsInteger()];
            s.paye = money(q.Fields(1));
            s.payeOrganisme = money(q.Fields(2));
        }
    }
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    // A meal falls in the organisme part only if the row is flagged to invoice and its type
    // carries FLG_CPAS; any other meal counts in the total alone.
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, SUM(COUT), SUM(CASE WHEN FLG_FACTURER = 1 AND REPAS_TYPE_ID IN "
                               "(SELECT REPAS_TYPE_ID FROM REPAS_TYPE WHERE FLG_CPAS = 1) THEN COUT END) FROM ") +
                repas + QStringLiteral(" WHERE ANNEE_SCOLAIRE = :iAnnee AND ELEVE_ID") +
                QLatin1String(kLignesTablettesDuSite) + QStringLiteral(" GROUP BY ELEVE_ID"));
    LignesTablettesParametres(q, ecole.AnneeScolaire, site);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TLignesTablettesSolde &s = soldes[q.Fields(0).AsInteger()];
        s.consomme = money(q.Fields(1));
        s.consommeOrganisme = money(q.Fields(2));
    }
    return soldes;
}

// The balance the pupil's own reader gives, from the year's sums.
Currency LignesTablettesSoldeEleve(const QHash<int, TLignesTablettesSolde> &soldes, const TEleve &eleve)
{
    // A pupil with neither payment nor meal has no entry and a zero balance.
    const auto it = soldes.constFind(eleve.ELEVE_ID);
    if (it == soldes.constEnd())
        return Currency();
    // Example: 100 paid of which 40 by the organisme, 70 eaten of which 50 at its charge. The
    // total is 30; for a pupil with an organisme the part 40 - 50 = -10 is taken off, which gives
    // 40, the same as his own 60 - 20. Without an organisme the balance stays 30.
    Currency solde = it->paye - it->consomme;
    if (eleve.HasOrganisme())
        solde -= it->payeOrganisme - it->consommeOrganisme;
    return solde;
}

// The fields of the address row and of INFO_ELEVE that the full line shows.
struct TLignesTablettesContact
{
    // The order of these members matters: the reader fills them by position from the columns of
    // its SELECT. Moving one here without moving its column puts values in the wrong field without
    // a compile error.
    QString telBureau, codePostal, localite, adresse, numero;
    QString nomResp, prenomResp;
    QString r2CodePostal, r2Localite, r2Adresse, r2Numero, r2Nom, r2Prenom;
    QString telSms2;
};

QHash<int, TLignesTablettesContact> LignesTablettesContacts(int annee, const QString &site)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    // From column 14 on, the columns go in pairs, SMS flag then number: 14 and 15, 16 and 17, 18
    // and 19. The search for the SMS phone below counts on these positions.
    q.SQL().Add(QStringLiteral(
        "SELECT ELEVE_ID, TEL_BUREAU, CODE_POSTAL2, LOCALITE, ADRESSE, NUMERO, NOM_RESP, PRENOM_RESP, "
        "RESPONSABLE2_CODE_POSTAL, RESPONSABLE2_LOCALITE, RESPONSABLE2_ADRESSE, RESPONSABLE2_NUMERO, "
        "RESPONSABLE2_NOM, RESPONSABLE2_PRENOM, FLG_RESPONSABLE2_SMS_TEL1, RESPONSABLE2_TELEPHONE1, "
        "FLG_RESPONSABLE2_SMS_TEL2, RESPONSABLE2_TELEPHONE2, FLG_RESPONSABLE2_SMS_TEL3, RESPONSABLE2_TELEPHONE3 "
        "FROM ADRESSE WHERE ELEVE_ID") + QLatin1String(kLignesTablettesDuSite));
    LignesTablettesParametres(q, annee, site);
    q.Open();
    QHash<int, TLignesTablettesContact> contacts;
    for (; !q.Eof(); q.Next()) {
        auto t = [&q](int i) { return q.Fields(i).AsString(); };
        // Columns 1 to 13 go to the members in declaration order; the last member, telSms2, starts
        // empty and stays so when no flagged phone has a number.
        TLignesTablettesContact c{t(1), t(2), t(3), t(4), t(5), t(6), t(7), t(8), t(9), t(10), t(11), t(12), t(13), {}};
        // The last phone flagged for SMS that holds a number, as the
        // pupil's own reader chooses it.
        for (int i : {18, 16, 14})
            if (LignesTablettesEntier(q.Fields(i)) == 1 && !IsBlank(t(i + 1))) {
                // The loop goes from the third phone to the first, so a flagged third phone is
                // taken before a flagged first one. A flagged phone without a number is passed
                // over and the search goes on.
                c.telSms2 = t(i + 1).trimmed();
                break;
            }
        contacts.insert(q.Fields(0).AsInteger(), c);
    }
    return contacts;
}

QHash<int, int> LignesTablettesSortiesAuto(int annee, const QString &site)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, TYPE_SORTIE_AUTO FROM INFO_ELEVE WHERE ELEVE_ID") +
                QLatin1String(kLignesTablettesDuSite));
    LignesTablettesParametres(q, annee, site);
    q.Open();
    QHash<int, int> types;
    for (; !q.Eof(); q.Next()) {
        const int type = LignesTablettesEntier(q.Fields(1));
        // Only 0, 1 and 2 are kept and any other value becomes 0, so the full line, which adds
        // one, shows 1 to 3.
        types.insert(q.Fields(0).AsInteger(), type >= 0 && type <= 2 ? type : 0);
    }
    return types;
}

// The present pupils on the site, in class order.
QList<TEleve *> LignesTablettesElevesSite(const TEcole &ecole, const QString &codeImplantation,
                                          const QHash<int, TLignesTablettesEtude> &etudes)
{
    // The order of the result is that of the classes and of the pupils inside each class. The
    // simple lists send it as it stands, and the full list falls back on it for equal sort keys.
    QList<TEleve *> eleves;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        const TClasse *classe = ecole.GetClasse(c);
        for (int s = 0; s < classe->NbEleves(); ++s) {
            TEleve *e = classe->GetEleve(s);
            if (e->FlgSortie)
                continue;
            // The site is compared exactly with that of the preferred study row; a pupil without a
            // study row in the year is left out.
            const auto it = etudes.constFind(e->ELEVE_ID);
            if (it != etudes.constEnd() && it->CODE_IMPLANTATION == codeImplantation)
                eleves.append(e);
        }
    }
    return eleves;
}

// The map is keyed by the pupil object, not by his id, so it has to be filled with the same
// objects the school year hands out for the lines.
QString LignesTablettesStamp(const QHash<TEleve *, QString> &photos, TEleve *eleve, const QString &defaut)
{
    const auto it = photos.constFind(eleve);
    return it == photos.constEnd() ? defaut : *it;
}

// A class's label looks its sub-class up among the year's: once per class
// and list.
class TLignesTablettesLibelles
{
public:
    QString operator()(const TEleve &e)
    {
        if (!e.Classe)
            return QString();
        // The label is asked of the class at its first pupil and served from the map afterwards.
        // The object lives for one list only, so a class renamed later shows its new label in the
        // next list.
        const auto it = m_libelles.constFind(e.Classe);
        return it != m_libelles.constEnd() ? *it : *m_libelles.insert(e.Classe, e.Classe->GetLibelle());
    }

private:
    QHash<const TClasse *, QString> m_libelles;
};

// A pupil without a class gets level 0, next to the empty label given above.
int LignesTablettesNiveau(const TEleve &e)
{
    return e.Classe ? e.Classe->Niveau : 0;
}

} // namespace

int TEcole::GetElevesImplantation(const QString &codeImplantation, TEleveLines &liste)
{
    liste.clear();
    const auto etudes = LignesTablettesEtudes(AnneeScolaire);
    TLignesTablettesLibelles libelle;
    for (TEleve *e : LignesTablettesElevesSite(*this, codeImplantation, etudes)) {
        // Four fields joined without a closing separator, such as "12;DUPONT;Jean;3A", unlike the
        // tablet lines, where the last field is followed by ";" too.
        const QStringList champs{QString::number(e->ELEVE_ID), e->GetNomMajuscule(), e->PRENOM, libelle(*e)};
        QStringList propres;
        // Each value is cleaned before the join; cleaning the joined line would also wipe out its
        // own separators.
        for (const QString &c : champs)
            propres << LignesTablettesChamp(c);
        liste.append({propres.join(QLatin1Char(';')), e});
    }
    return int(liste.size());
}

namespace {

// Fields 1 to 9 of both tablet lines.
QStringList LignesTablettesDebut(TEleve &e, const QString &libelle, const QString &stamp, Currency solde)
{
    // The device reads by position, so the order here is part of the format. Accents are removed
    // from the two names only; the class label keeps its own.
    return {e.GetMatricule(),
            RemoveAccents(e.GetNomMajuscule()),
            RemoveAccents(e.PRENOM),
            QString::number(LignesTablettesNiveau(e)),
            libelle,
            stamp,
            e.CODE_CARTE,
            LignesTablettesArgent(solde),
            QString::number(e.GetCategorieTarif())};
}

QString LignesTablettesLigne(const QStringList &champs)
{
    // Every field gets its ";", the last one included: the fields A and B give "A;B;". An empty
    // field still keeps its place.
    QString ligne;
    for (const QString &c : champs)
        ligne += LignesTablettesChamp(c) + QLatin1Char(';');
    return ligne;
}

} // namespace

int TEcole::GetLignesTablette(const QString &codeImplantation, TEleveLines &liste)
{
    liste.clear();
    TEleveLines photoLignes;
    // The photo list covers pupils of all sites; turning it into a map lets each line find its
    // stamp without another query.
    GetElevesAvecPhoto(photoLignes);
    QHash<TEleve *, QString> photos;
    for (const auto &[stamp, e] : photoLignes)
        photos.insert(e, stamp);
    // A pupil without a photo gets the first day of the school year, the same stamp
    // GetElevesAvecPhoto gives a photo without a date.
    const QString defaut = FormatTimestampCompact(DateOnly(GetDateDebutAnnee()));
    const auto etudes = LignesTablettesEtudes(AnneeScolaire);
    const auto soldes = LignesTablettesSoldes(*this, codeImplantation);
    TLignesTablettesLibelles libelle;
    for (TEleve *e : LignesTablettesElevesSite(*this, codeImplantation, etudes)) {
        QStringList champs = LignesTablettesDebut(*e, libelle(*e), LignesTablettesStamp(photos, e, defaut),
                                                  LignesTablettesSoldeEleve(soldes, *e));
        // The tenth and last field tells whether an organisme pays for the pupil. The full line
        // puts a wider test in the same place.
        champs << (e->HasOrganisme() ? QStringLiteral("1") : QStringLiteral("0"));
        liste.append({LignesTablettesLigne(champs), e});
    }
    return int(liste.size());
}

int TEcole::GetLignesTabletteCompletes(const QString &codeImplantation, TEleveLines &liste)
{
    liste.clear();
    TEleveLines photoLignes;
    GetElevesAvecPhoto(photoLignes);
    QHash<TEleve *, QString> photos;
    for (const auto &[stamp, e] : photoLignes)
        photos.insert(e, stamp);
    const QString defaut = FormatTimestampCompact(DateOnly(GetDateDebutAnnee()));
    const auto etudes = LignesTablettesEtudes(AnneeScolaire);
    const auto soldes = LignesTablettesSoldes(*this, codeImplantation);
    // Addresses and exit types are loaded for the whole site before the loop, so the number of
    // statements does not grow with the number of pupils.
    const auto contacts = LignesTablettesContacts(AnneeScolaire, codeImplantation);
    const auto sorties = LignesTablettesSortiesAuto(AnneeScolaire, codeImplantation);

    // Level, class label and name, ignoring case; equal keys keep class order.
    TLignesTablettesLibelles libelle;
    const QCollator &collator = FrenchCollator(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, TEleve *>> ordre;
    // The key is computed once per pupil and kept beside him, since building it anew for each
    // comparison of the sort would repeat the costly part.
    for (TEleve *e : LignesTablettesElevesSite(*this, codeImplantation, etudes))
        ordre.emplace_back(collator.sortKey(QString::number(LignesTablettesNiveau(*e)) + QLatin1Char(';') +
                                            libelle(*e) + QLatin1Char(';') +
                                            e->GetNomPrenom()),
                           e);
    std::stable_sort(ordre.begin(), ordre.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });

    // The pupil's own IsMajeur reads the clock each time: once for the list.
    const TDateTime aujourdhui = Clock::Today();
    for (const auto &[cle, e] : ordre) {
        Q_UNUSED(cle);
        const auto contact = contacts.constFind(e->ELEVE_ID);
        // A pupil without an address row still gets a full line, with these fields empty, so that
        // the fields after them keep their position.
        const TLignesTablettesContact c = contact != contacts.constEnd() ? *contact : TLignesTablettesContact();
        // Letters to a pupil of age go to himself: his own names stand for
        // the first responsable's.
        const bool majeur = contact != contacts.constEnd() && !e->NAISSANCE_DATE.IsZero() &&
                            IsAdult(e->NAISSANCE_DATE, aujourdhui);
        // A pupil without an INFO_ELEVE row counts as type 0 and shows 1; a stored 2 shows 3.
        const QString sortie = QString::number(sorties.value(e->ELEVE_ID, 0) + 1);
        QStringList champs = LignesTablettesDebut(*e, libelle(*e), LignesTablettesStamp(photos, e, defaut),
                                                  LignesTablettesSoldeEleve(soldes, *e));
        // The line has 27 fields. Field 10 is also "1" for a pupil flagged FlgInterne, and the
        // exit type stands twice, as field 11 and as field 27. The responsables' names go first
        // name before surname.
        champs << (e->HasOrganisme() || e->FlgInterne ? QStringLiteral("1") : QStringLiteral("0")) << sortie
               << c.telSms2 << c.telBureau << c.codePostal << c.localite << c.adresse << c.numero
               << etudes.value(e->ELEVE_ID).CODE_INTEXT << c.r2CodePostal << c.r2Localite << c.r2Adresse
               << c.r2Numero << (majeur ? e->PRENOM : c.prenomResp) << (majeur ? e->NOM : c.nomResp)
               << c.r2Prenom << c.r2Nom << sortie;
        liste.append({LignesTablettesLigne(champs), e});
    }
    return int(liste.size());
}

int TEcole::GetElevesAvecPhoto(TEleveLines &liste)
{
    liste.clear();
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    // EXISTS keeps one row per photo even when a pupil has several open study rows in the year; a
    // join would list him once for each.
    q.SQL().Add(QStringLiteral("SELECT P.ELEVE_ID, P.DATE_MODIF FROM PHOTO_ELEVE P WHERE EXISTS "
                               "(SELECT 1 FROM ETUDES E WHERE E.ELEVE_ID = P.ELEVE_ID AND E.DATE_SORTIE IS NULL "
                               "AND E.ANNEE_SCOLAIRE = :iAnnee) ORDER BY P.ELEVE_ID"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.Open();
    const TDateTime debut = DateOnly(GetDateDebutAnnee());
    for (; !q.Eof(); q.Next()) {
        // A photo whose pupil is not found in this school year object is skipped, so the count
        // returned can be lower than the number of rows read.
        TEleve *e = GetEleveById(q.Fields(0).AsInteger());
        if (!e)
            continue;
        const TDateTime modif = q.Fields(1).IsNull() ? debut : q.Fields(1).AsDateTime();
        liste.append({FormatTimestampCompact(modif), e});
    }
    return int(liste.size());
}
