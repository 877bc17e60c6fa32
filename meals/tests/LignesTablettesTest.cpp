// The student lines of the meal devices and their photo lists, on the small
// demo school: every field against the pupil's own readers, then the cases
// the devices depend on.

#include "core/base/Collation.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "meals/tests/RepasAnneeFixture.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// The helpers write rows straight into the tables, so the tests call them before the LoadYear
// whose result they check. Each test then compares the lines built by that school with its own
// expectations.
class LignesTablettesTest : public RepasAnneeDb
{
protected:
    static void Photo(int eleveId, TDateTime modif)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, DATE_MODIF) VALUES (:iId, :dtModif)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("dtModif")).SetAsDateTime(modif);
        q.ExecSQL();
    }
    // The caller chooses the identifier, so it must differ from the others in the test.
    // PERSONNEL_ID 0 leaves the row to the pupil alone, and cpas puts the payment in the
    // organisation's part of the balance.
    static void Paiement(int id, int eleveId, Currency montant, bool cpas)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, MONTANT, "
                                   "ANNEE_SCOLAIRE, FLG_CPAS) VALUES (:iId, :iEleve, 0, :cMontant, :iAnnee, :iCpas)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("cMontant")).SetAsCurrency(montant);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kYear);
        q.ParamByName(QStringLiteral("iCpas")).SetAsInteger(cpas ? 1 : 0);
        q.ExecSQL();
    }
    static void Repas(int id, int eleveId, int typeId, Currency cout, bool facturer)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, "
                                   "DATE_REPAS, COUT, ANNEE_SCOLAIRE, FLG_FACTURER) "
                                   "VALUES (:iId, :iEleve, 0, :iType, :dJour, :cCout, :iAnnee, :iFact)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(typeId);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(Day(2024, 10, 7));
        q.ParamByName(QStringLiteral("cCout")).SetAsCurrency(cout);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kYear);
        q.ParamByName(QStringLiteral("iFact")).SetAsInteger(facturer ? 1 : 0);
        q.ExecSQL();
    }
    // The names of the table and column can't be bound as parameters and go into the text, while
    // the values are bound. For a pupil without a row in that table the update changes nothing and
    // raises no error.
    static void SetInt(const char *table, const char *column, int eleveId, int value)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE %1 SET %2 = :iV WHERE ELEVE_ID = :iId")
                        .arg(QLatin1String(table), QLatin1String(column)));
        q.ParamByName(QStringLiteral("iV")).SetAsInteger(value);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(eleveId);
        q.ExecSQL();
    }
    static void SetText(const char *table, const char *column, int eleveId, const QString &value)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE %1 SET %2 = :sV WHERE ELEVE_ID = :iId")
                        .arg(QLatin1String(table), QLatin1String(column)));
        q.ParamByName(QStringLiteral("sV")).SetAsString(value);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(eleveId);
        q.ExecSQL();
    }

    // The site of the pupil's study row, read as the pupil reads it.
    static QString SiteOf(TEcole &ecole, int eleveId) { return ecole.GetEleveById(eleveId)->GetEtude().CODE_IMPLANTATION; }

    // A ';' separates the fields of a line and a line end closes it, so neither may stay inside a
    // value. Each character becomes one space: "\r\n" gives two.
    static QString Clean(QString v)
    {
        v.replace(QLatin1Char(';'), QLatin1Char(' '));
        v.replace(QLatin1Char('\r'), QLatin1Char(' '));
        v.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return v;
    }
    static QString Money(Currency c) { return FloatToStr(c.ToDouble()); }
};

// Every field of every full line is what the pupil's own readers give, for
// the present pupils of the site and them only, in level, class and name order.
TEST_F(LignesTablettesTest, FullLinesMatchThePupilsOwnReaders)
{
    const int avecPhoto = school.studentIds.at(3), organisme = school.studentIds.at(5);
    Photo(avecPhoto, TDateTime::EncodeDateTime(2024, 10, 3, 14, 5, 9));
    SetInt("INFO_ELEVE", "ORGANISME_ID", organisme, 7);
    SetInt("INFO_ELEVE", "TYPE_SORTIE_AUTO", avecPhoto, 2);
    SetText("ELEVES", "CODE_CARTE", avecPhoto, QStringLiteral("C-77"));
    // Two numbers are flagged for the second responsable; the checks at the end expect the third
    // one, so the first flagged number isn't simply taken.
    SetInt("ADRESSE", "FLG_RESPONSABLE2_SMS_TEL1", avecPhoto, 1);
    SetText("ADRESSE", "RESPONSABLE2_TELEPHONE1", avecPhoto, QStringLiteral("0470 11 22 33"));
    SetInt("ADRESSE", "FLG_RESPONSABLE2_SMS_TEL3", avecPhoto, 1);
    SetText("ADRESSE", "RESPONSABLE2_TELEPHONE3", avecPhoto, QStringLiteral("0490 99 88 77"));
    const TypeFixture cpas = AddType("Repas CPAS", kTypeRepasRepas, 0, 410, true);
    // This pupil has 40,00 paid and 6,30 of meals; 10,00 of the payments and 3,50 of the meals
    // belong to the organisation.
    Paiement(9001, organisme, Cents(3000), false);
    Paiement(9002, organisme, Cents(1000), true);
    Repas(9101, organisme, cpas.id, Cents(350), true);
    Repas(9102, organisme, repas.id, Cents(280), false);
    Paiement(9003, avecPhoto, Cents(500), false);
    Repas(9103, avecPhoto, repas.id, Cents(350), false);

    auto ecole = LoadYear();
    // The start of the school year is the stamp expected for a pupil without a photo.
    const TDateTime debut = DateOnly(ecole->GetDateDebutAnnee());
    for (const QString &site : {school.secondarySite, school.fundamentalSite}) {
        SCOPED_TRACE(site.toStdString());
        TEleveLines lignes;
        const int n = ecole->GetLignesTabletteCompletes(site, lignes);
        ASSERT_EQ(n, lignes.size());
        // The expected pupils are picked from the model by their own state and site, apart from
        // the list under test, so a missing or an extra pupil shows when the two sets are
        // compared.
        QSet<TEleve *> attendus;
        for (int id : school.studentIds) {
            TEleve *e = ecole->GetEleveById(id);
            if (e && !e->FlgSortie && e->GetEtude().CODE_IMPLANTATION == site)
                attendus.insert(e);
        }
        // Without a pupil on the site, the loop below would check nothing and the test would still
        // pass.
        ASSERT_GT(attendus.size(), 0);
        QSet<TEleve *> vus;
        QString clePrecedente;
        for (const auto &[ligne, e] : lignes) {
            vus.insert(e);
            const QStringList f = ligne.split(QLatin1Char(';'));
            // Each of the 27 fields ends with a ';', so the split gives a 28th, empty part.
            ASSERT_EQ(f.size(), 28) << ligne.toStdString();
            EXPECT_TRUE(f.last().isEmpty());
            const tAdresseEleve a = e->GetAdresse();
            // The line carries the pupil's value plus one: 2 is sent as 3, in field 11 and again
            // in field 27.
            const QString sortie = QString::number(e->GetTypeSortieAuto() + 1);
            // The values in line order, read through the pupil and not from the tables. The
            // surname is in capitals and both names lose their accents; field 10 is 1 for a pupil
            // with a paying organisation and also for a boarder.
            const QStringList attendu{
                e->GetMatricule(), Clean(RemoveAccents(e->GetNomMajuscule())), Clean(RemoveAccents(e->PRENOM)),
                QString::number(e->Classe->Niveau), e->Classe->GetLibelle(),
                FormatTimestampCompact(e->ELEVE_ID == avecPhoto ? TDateTime::EncodeDateTime(2024, 10, 3, 14, 5, 9)
                                                                : debut),
                e->CODE_CARTE, Money(e->GetSoldeRepas()), QString::number(e->GetCategorieTarif()),
                e->HasOrganisme() || e->FlgInterne ? QStringLiteral("1") : QStringLiteral("0"), sortie,
                e->GetTelSmsResponsable2(), a.TEL_BUREAU, a.CODE_POSTAL, a.LOCALITE, a.ADRESSE, a.NUMERO,
                e->GetEtude().CODE_INTEXT, a.RESPONSABLE2_CODE_POSTAL, a.RESPONSABLE2_LOCALITE,
                a.RESPONSABLE2_ADRESSE, a.RESPONSABLE2_NUMERO, a.PrenomDestinataire, a.NomDestinataire,
                a.RESPONSABLE2_PRENOM, a.RESPONSABLE2_NOM, sortie};
            for (int i = 0; i < attendu.size(); ++i)
                EXPECT_EQ(f[i], Clean(attendu[i])) << "field " << i + 1 << " of " << ligne.toStdString();
            const QString cle = QString::number(e->Classe->Niveau) + QLatin1Char(';') + e->Classe->GetLibelle() +
                                QLatin1Char(';') + e->GetNomPrenom();
            // A key must not sort before the one above it; the first is compared with the empty
            // string. Case is ignored and equal keys pass.
            EXPECT_LE(CompareTextLocale(clePrecedente, cle, Qt::CaseInsensitive), 0) << cle.toStdString();
            clePrecedente = cle;
        }
        EXPECT_EQ(vus, attendus);
        // A set holds a pupil once, so the comparison above can't see a double line; the sizes
        // can.
        EXPECT_EQ(QSet<TEleve *>(vus).size(), lignes.size()) << "a pupil listed twice";
    }
    // The fixture's cases did reach the lines: a photo, a card, a
    // permission, an organisation's part and a second responsable's phone.
    TEleve *p = ecole->GetEleveById(avecPhoto);
    EXPECT_EQ(p->GetTypeSortieAuto(), 2);
    EXPECT_EQ(p->CODE_CARTE, QStringLiteral("C-77"));
    EXPECT_EQ(p->GetTelSmsResponsable2(), QStringLiteral("0490 99 88 77"));
    EXPECT_EQ(p->GetSoldeRepas(), Cents(500 - 350));
    TEleve *o = ecole->GetEleveById(organisme);
    ASSERT_TRUE(o->HasOrganisme());
    // 33,70 less the organisation's 6,50 leaves 27,20 for the pupil.
    EXPECT_EQ(o->GetSoldeRepas(), Cents(3000 + 1000 - 350 - 280) - (Cents(1000) - Cents(350)));
}

// The cases the devices depend on, each in the short and the full line.
TEST_F(LignesTablettesTest, ShortAndFullLinesCases)
{
    const int interne = school.boarderId, sansMatricule = school.withoutMatriculeId;
    const int pointVirgule = school.studentIds.at(4), paye = school.studentIds.at(6);
    ASSERT_GT(interne, 0);
    ASSERT_GT(sansMatricule, 0);
    // The ';', the '\r' and the '\n' each become a space, so the expected "DU PONT  ELIE" has one
    // space and then two.
    SetText("ELEVES", "NOM", pointVirgule, QStringLiteral("Du;Pont\r\nÉlie"));
    // 12,34 paid less a meal of 3,50 leaves the 8,84 expected in field 8.
    Paiement(9201, paye, Cents(1234), false);
    Repas(9202, paye, repas.id, Cents(350), false);

    struct Case
    {
        const char *name;
        bool organismeInterne; // a paying organisation recorded for the boarder
        int eleveId;
        int champ; // from 1
        QString court, complet;
    };
    // This first load only gives values for the case table: the default stamp, and the CTI_ID
    // expected where the matricule is missing. It is released before the loop, which loads the
    // school again for each case.
    auto ecoleLue = LoadYear();
    const QString stampDebut = FormatTimestampCompact(DateOnly(ecoleLue->GetDateDebutAnnee()));
    const QString ctiSansMatricule = ecoleLue->GetEleveById(sansMatricule)->CTI_ID;
    ASSERT_FALSE(ctiSansMatricule.isEmpty());
    ecoleLue.reset();
    // The boarder without an organisation shows where the two lines differ: field 10 is "0" in the
    // short line and "1" in the full one.
    const Case cases[] = {
        {"boarder without organisation", false, interne, 10, "0", "1"},
        {"boarder with organisation", true, interne, 10, "1", "1"},
        {"without matricule", false, sansMatricule, 1, ctiSansMatricule, ctiSansMatricule},
        {"without photo", false, sansMatricule, 6, stampDebut, stampDebut},
        {"name holding ';' and a line end", false, pointVirgule, 2, "DU PONT  ELIE", "DU PONT  ELIE"},
        {"balance in the pinned format", false, paye, 8, "8,84", "8,84"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, to 3 or back to 0, so that no case inherits the organisation of the
        // one before; it must come before the load.
        SetInt("INFO_ELEVE", "ORGANISME_ID", interne, c.organismeInterne ? 3 : 0);
        auto ecole = LoadYear();
        const QString site = SiteOf(*ecole, c.eleveId);
        TEleveLines courtes, completes, sites;
        ASSERT_GT(ecole->GetLignesTablette(site, courtes), 0);
        ASSERT_GT(ecole->GetLignesTabletteCompletes(site, completes), 0);
        ASSERT_EQ(ecole->GetElevesImplantation(site, sites), courtes.size());
        // Gives an empty text if the pupil isn't in the list. Splitting that makes a single part,
        // so the size checks below fail instead of an index running past the end.
        auto ligneDe = [&c](const TEleveLines &l) {
            for (const auto &[ligne, e] : l)
                if (e->ELEVE_ID == c.eleveId)
                    return ligne;
            return QString();
        };
        const QStringList court = ligneDe(courtes).split(QLatin1Char(';'));
        const QStringList complet = ligneDe(completes).split(QLatin1Char(';'));
        const QStringList parSite = ligneDe(sites).split(QLatin1Char(';'));
        ASSERT_EQ(court.size(), 11);
        ASSERT_EQ(complet.size(), 28);
        ASSERT_EQ(parSite.size(), 4);
        EXPECT_EQ(court[c.champ - 1], c.court);
        EXPECT_EQ(complet[c.champ - 1], c.complet);
        // The site list starts with the pupil's identifier, where the other two lines have the
        // matricule.
        EXPECT_EQ(parSite[0], QString::number(c.eleveId));
        // The short line's first nine fields are the full line's.
        EXPECT_EQ(court.mid(0, 9), complet.mid(0, 9));
    }
}

TEST_F(LignesTablettesTest, AnUnknownSiteGivesEmptyLists)
{
    auto ecole = LoadYear();
    // The leftover entry shows that the list is emptied even when nobody is found; it is put back
    // before each call for the same reason.
    TEleveLines l{{QStringLiteral("reste"), nullptr}};
    EXPECT_EQ(ecole->GetElevesImplantation(QStringLiteral("NULLE-PART"), l), 0);
    EXPECT_TRUE(l.isEmpty());
    l = {{QStringLiteral("reste"), nullptr}};
    EXPECT_EQ(ecole->GetLignesTablette(QStringLiteral("NULLE-PART"), l), 0);
    EXPECT_TRUE(l.isEmpty());
    l = {{QStringLiteral("reste"), nullptr}};
    EXPECT_EQ(ecole->GetLignesTabletteCompletes(QStringLiteral("NULLE-PART"), l), 0);
    EXPECT_TRUE(l.isEmpty());
}

// Photo lists: present pupils of the year only, since a date (on the second)
// and since none (1 January 2010).
TEST_F(LignesTablettesTest, PhotoLists)
{
    const int recente = school.studentIds.at(1), ancienne = school.studentIds.at(2);
    const TDateTime quand = TDateTime::EncodeDateTime(2024, 10, 3, 14, 5, 9);
    Photo(recente, quand);
    // The last day of 2009, so this photo falls just outside the limit used when no date is given.
    Photo(ancienne, TDateTime::EncodeDateTime(2009, 12, 31, 23, 0, 0));
    ASSERT_FALSE(school.leftIds.isEmpty());
    Photo(school.leftIds.first(), quand); // left: no open study row
    Photo(987654, quand);                 // no pupil of the year
    const int sansDate = school.studentIds.at(7);
    {
        // Written here because Photo always sets a date, and this case needs a row with none.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID) VALUES (:iId)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(sansDate);
        q.ExecSQL();
    }

    auto ecole = LoadYear();
    TEleveLines avec{{QStringLiteral("reste"), nullptr}};
    // The three are recente, ancienne and sansDate; the pupil who left and the unknown identifier
    // drop out.
    ASSERT_EQ(ecole->GetElevesAvecPhoto(avec), 3);
    QHash<int, QString> stamps;
    for (const auto &[s, e] : avec)
        stamps.insert(e->ELEVE_ID, s);
    EXPECT_EQ(stamps.value(recente), QStringLiteral("20241003140509"));
    EXPECT_EQ(stamps.value(ancienne), QStringLiteral("20091231230000"));
    EXPECT_EQ(stamps.value(sansDate), FormatTimestampCompact(DateOnly(ecole->GetDateDebutAnnee())));

    struct Case
    {
        const char *name;
        TDateTime depuis;
        QList<int> attendus;
    };
    // The limit itself counts: the same second is listed and a second later isn't. 1 January 2010
    // applies just where no date is given, as asking from 2009 brings the older photo in. The
    // photo without a date is in none of these lists.
    const Case cases[] = {
        {"since none", TDateTime(), {recente}},
        {"the very second", quand, {recente}},
        {"a second later", TDateTime::EncodeDateTime(2024, 10, 3, 14, 5, 10), {}},
        {"before 2010", TDateTime::EncodeDate(2009, 1, 1), {recente, ancienne}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The null entry must be gone after the call, or the loop below would dereference it.
        QList<TEleve *> l{nullptr};
        const int n = ecole->GetElevesPhotoModifiee(l, c.depuis);
        QList<int> ids;
        for (TEleve *e : l)
            ids << e->ELEVE_ID;
        std::sort(ids.begin(), ids.end());
        QList<int> attendus = c.attendus;
        std::sort(attendus.begin(), attendus.end());
        EXPECT_EQ(n, ids.size());
        EXPECT_EQ(ids, attendus);
    }
}

} // namespace
