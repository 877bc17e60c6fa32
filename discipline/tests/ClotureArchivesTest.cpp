// The year closing files the closed year's absences and facts in their
// archives: the closed year then reads, through the same readers, as it did
// while it was open, and the next year keeps its own rows.
#include "absences/Class_AbsencesGlobale.h"
#include "absences/Class_EntreeSortie.h"
#include "absences/tests/AbsencesFixture.h"
#include "core/base/Exception.h"
#include "discipline/Class_Discipline.h"
#include "discipline/DisciplineEcole.h"
#include "discipline/DisciplineSchema.h"
#include "platform/Schema.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

bool g_colonneOrpheline = false;

// The discipline tables, and a column of the live facts that a module of
// the test declares without its archive twin, while the flag is on (the
// closing asks the flag; the test adds the column itself).
void SchemasCloture()
{
    RegisterDisciplineSchema();
    SchemaModule m;
    m.name = QStringLiteral("cloture_colonne_orpheline");
    m.tables.push_back({QStringLiteral("FAIT_DISCIPLINE"),
                        {Int(QStringLiteral("FAIT_ID"), true), Text(QStringLiteral("COLONNE_ORPHELINE"), 10)},
                        {QStringLiteral("FAIT_ID")},
                        {}});
    m.enabled = [](TDatabase &) { return g_colonneOrpheline; };
    Schema::Register(std::move(m));
}

QStringList Lignes(const QString &sql)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    q.Open();
    QStringList lignes;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList valeurs;
        for (int i = 0; i < q.FieldCount(); ++i)
            valeurs << (q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString());
        lignes << valeurs.join(QLatin1Char('|'));
    }
    std::sort(lignes.begin(), lignes.end());
    return lignes;
}

int Nombre(const QString &sql)
{
    return FirstValue(sql).toInt();
}

// The demo's month of absences, entries and exits of 2024, facts of the
// year with their sanctions and days, a fact of 2023 still live, and rows
// of the next year written before the closing.
class ClotureArchives : public AbsencesDb
{
protected:
    ClotureArchives() : AbsencesDb({60, 0, kYear}, &SchemasCloture)
    {
        mois = BuildDemoAbsences(DebutMoisDemoAbsences(kYear), FinMoisDemoAbsences(kYear), school.studentIds);
        GlobalParams.ANNEE = kYear;
        const QList<int> &ids = school.studentIds;
        ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = 4 WHERE ELEVE_ID = %1").arg(ids[0]));
        // Two unjustified late arrivals a fact: the late-arrival level list.
        for (int jour : {12, 13, 14, 15})
            AddPeriods(ids[1], Day(2024, 11, jour), {1}, kRetard);
        for (int jour : {12, 13})
            AddPeriods(ids[6], Day(2024, 11, jour), {1}, kRetard);
        Fait(901, ids[0], "2024-10-03", "Bavardages", "Retenue 1H", "2024-10-09");
        Fait(902, ids[0], "2025-05-12", "Insolence");
        Fait(903, ids[1], "2024-11-10", "Retards", "Retenue 1H", "2024-11-20", 1);
        Fait(904, ids[2], "2023-10-02", "Ancien fait");
        Fait(906, ids[6], "2024-11-14", "Retards", nullptr, nullptr, 1);
        Fait(905, ids[2], "2025-09-10", "Fait de l'année suivante");
        AddPeriods(ids[3], Day(2025, 9, 8), {1, 2}, kAbsent);
    }

    static void Fait(int id, int eleve, const char *jour, const char *resume, const char *sanction = nullptr,
                     const char *seance = nullptr, int niveauRetard = 0)
    {
        ExecSql(QStringLiteral("INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, RESUME_FAIT, "
                               "NOM_PROFESSEUR, AGRAVATION, NIVEAU_RETARD, FAITS_COMMIS) VALUES (%1, %2, '%3 "
                               "00:00:00', '%4', 'Mme Dubois', '0', %5, 'Texte long du fait')")
                    .arg(id)
                    .arg(eleve)
                    .arg(QLatin1String(jour),
                         QString::fromUtf8(resume).replace(QLatin1Char('\''), QStringLiteral("''")),
                         niveauRetard ? QString::number(niveauRetard) : QStringLiteral("NULL")));
        if (!sanction)
            return;
        ExecSql(
            QStringLiteral("INSERT INTO SANCTION_DISCIPLINE (SANCTION_ID, FAIT_ID, TYPE, REALISE, AGRAV_LVL) "
                           "VALUES (%1, %1, '%2', '0', 0)")
                .arg(id)
                .arg(QLatin1String(sanction)));
        ExecSql(QStringLiteral("INSERT INTO SANCTION_PLANIFICATION (SANCTION_PLANIFICATION_ID, SANCTION_ID, "
                               "DATESANCTION, REALISE) VALUES (%1, %1, '%2 00:00:00', '0')")
                    .arg(id)
                    .arg(QLatin1String(seance)));
    }

    static std::unique_ptr<TEcole> Annee(int annee, bool passee)
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), annee, QString(), false, TDateTime(),
                                        std::nullopt, passee);
    }

    // What the year shows: each pupil's counters, day lines and facts, the
    // school-wide absence lists, the entries and exits of every day of the
    // month, the planned sanctions and the late-arrival levels.
    QStringList Lecture(TEcole &ecole)
    {
        QStringList l;
        const TDateTime debut = ecole.GetDateDebutAnnee(), fin = ecole.GetDateFinAnnee();
        for (int id : school.studentIds) {
            TEleve *e = ecole.GetEleveById(id);
            if (!e)
                continue;
            l << QStringLiteral("%1: %2 %3 %4 %5 %6 %7")
                     .arg(id)
                     .arg(e->CountAbsentHalfDays())
                     .arg(e->CountUnjustifiedHalfDays())
                     .arg(e->CountHalfDaysJustifiedType1())
                     .arg(e->CountLateArrivals())
                     .arg(e->CountUnjustifiedLateArrivals())
                     .arg(e->GetAbsences()->GetLignesJours(debut, fin).join(QLatin1Char('/')));
            TRegistreDiscipline *r = e->GetRegistreDiscipline();
            for (int i = 0; i < r->Count(); ++i) {
                TFaitDiscipline *f = r->GetItem(i);
                l << QStringLiteral("fait %1 %2 %3 %4 %5 %6")
                         .arg(f->Id)
                         .arg(f->DateFait.ToDate().toString(Qt::ISODate), f->GetResume(), f->FaitsCommis)
                         .arg(f->NbSanctions())
                         .arg(f->NiveauRetard);
            }
        }
        QStringList ids, valeurs;
        TAbsencesGlobale *g = ecole.GetAbsencesGlobale();
        g->GetElevesIrreguliers(1, 1000, ids, valeurs);
        l << QStringLiteral("irréguliers ") + ids.join(QLatin1Char(',')) + QLatin1Char('=') +
                 valeurs.join(QLatin1Char(','));
        ids.clear();
        valeurs.clear();
        g->GetElevesHeuresJour(3, false, ids, valeurs, debut, fin);
        l << QStringLiteral("heures ") + ids.join(QLatin1Char(',')) + QLatin1Char('=') +
                 valeurs.join(QLatin1Char(','));
        ids.clear();
        valeurs.clear();
        g->GetRetards(ids, valeurs, debut, fin);
        l << QStringLiteral("retards ") + ids.join(QLatin1Char(',')) + QLatin1Char('=') +
                 valeurs.join(QLatin1Char(','));
        for (TDateTime jour = DebutMoisDemoAbsences(kYear); jour <= FinMoisDemoAbsences(kYear);
             jour = jour + 1) {
            TEntreeSortie registre(8, jour);
            QStringList entrees, sorties, midi, absents;
            registre.ListEntrees(entrees);
            registre.ListSorties(sorties);
            registre.ListMidi(midi);
            registre.ListAbsentsJour(absents);
            l << QStringLiteral("%1 E%2 S%3 M%4 A%5")
                     .arg(jour.ToDate().toString(Qt::ISODate), entrees.join(QLatin1Char(',')),
                          sorties.join(QLatin1Char(',')), midi.join(QLatin1Char(',')),
                          absents.join(QLatin1Char(',')));
        }
        TDisciplineEcole2 planifiees(true, debut, fin, ecole.AnneePassee);
        for (int i = 0; i < planifiees.Count(); ++i) {
            TDisciplineEleve *s = planifiees.GetItem(i);
            l << QStringLiteral("séance %1 %2 %3")
                     .arg(s->Faits.join(QLatin1Char(',')), s->DateSanction.ToDate().toString(Qt::ISODate),
                          s->TypeSanction);
        }
        QList<TEleve *> niveaux;
        ecole.GetElevesNiveauRetard(niveaux, 2);
        for (TEleve *e : niveaux)
            l << QStringLiteral("niveau retard %1").arg(e->ELEVE_ID);
        return l;
    }

    static QList<QStringList> Tables()
    {
        QList<QStringList> t;
        for (const char *table :
             {"ABSENCES", "ARCHIVES_ABSENCES", "FAIT_DISCIPLINE", "ARCHIVES_FAIT_DISCIPLINE", "ENTREE_SORTIE",
              "ABSENCE_SUPPRIMEE", "ABSENCES_INITIALE", "INFO_ELEVE", "ETUDES", "PARAM",
              "SANCTION_DISCIPLINE", "SANCTION_PLANIFICATION"})
            t << Lignes(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
        return t;
    }

    TDemoAbsencesResult mois;
};

TEST_F(ClotureArchives, AClosedYearReadsAsItDidOpenAndTheNextYearKeepsItsRows)
{
    const int absencesAnnee = Nombre(QStringLiteral("SELECT COUNT(*) FROM ABSENCES"));
    QStringList avant;
    int absentAnnee = 0;
    {
        const auto ouverte = Annee(kYear, false);
        avant = Lecture(*ouverte);
        absentAnnee = ouverte->GetEleveById(school.studentIds[0])->CountAbsentHalfDays();
    }
    // Not an empty year compared with an empty one.
    ASSERT_GT(mois.absences, 100);
    ASSERT_FALSE(mois.entreesIds.isEmpty());
    for (const char *attendu : {"fait 901 2024-10-03 Bavardages Texte long du fait 1 0",
                                "fait 903 2024-11-10 Retards Texte long du fait 1 1",
                                "séance 901 2024-10-09 Retenue 1H", "séance 903 2024-11-20 Retenue 1H"})
        EXPECT_TRUE(avant.contains(QString::fromUtf8(attendu))) << attendu;
    // Four late arrivals over a fact of level 1 are listed, two are not.
    EXPECT_TRUE(avant.contains(QStringLiteral("niveau retard %1").arg(school.studentIds[1])));
    EXPECT_FALSE(avant.contains(QStringLiteral("niveau retard %1").arg(school.studentIds[6])));
    EXPECT_TRUE(std::any_of(avant.cbegin(), avant.cend(), [](const QString &x) {
        return x.contains(QRegularExpression(QStringLiteral("^2024-\\d\\d-\\d\\d E\\d.* A\\d")));
    })) << "no day with entries and pupils absent all day";

    Annee(kYear, false)->ClotureAnnee();
    ASSERT_EQ(GlobalParams.ANNEE, kYear + 1);

    // Only the next year's rows stay live; the older fact went with the year.
    EXPECT_EQ(Lignes(QStringLiteral("SELECT ELEVE_ID, HEURE FROM ABSENCES")),
              (QStringList{QStringLiteral("%1|1").arg(school.studentIds[3]),
                           QStringLiteral("%1|2").arg(school.studentIds[3])}));
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ARCHIVES_ABSENCES")), absencesAnnee - 2);
    EXPECT_EQ(Lignes(QStringLiteral("SELECT FAIT_ID FROM FAIT_DISCIPLINE")),
              QStringList{QStringLiteral("905")});
    EXPECT_EQ(Lignes(QStringLiteral("SELECT FAIT_ID FROM ARCHIVES_FAIT_DISCIPLINE")),
              (QStringList{"901", "902", "903", "904", "906"}));

    const auto fermee = Annee(kYear, true);
    EXPECT_EQ(Lecture(*fermee), avant);
    // The fact of 2023 is read by its own closed year's register.
    TRegistreDiscipline ancien(school.studentIds[2], Day(2023, 8, 28), Day(2024, 7, 5),
                               fermee->GetTypeSanctions(), true);
    ASSERT_EQ(ancien.Count(), 1);
    EXPECT_EQ(ancien.GetItem(0)->Id, 904);
    // The next year finds the closed one in the archive (its initial
    // absences aside), and its own rows live.
    TModeleJustificatifs modeles;
    TReglesAbsences archive = Rules();
    archive.archive = true;
    TAbsences precedente(school.studentIds[0], &modeles, archive);
    EXPECT_EQ(precedente.CountHalfDaysAbsent(Day(2024, 8, 15), Day(2025, 8, 14)) + 4, absentAnnee);
    TAbsences suite(school.studentIds[3], &modeles, Rules());
    EXPECT_EQ(suite.CountHalfDaysAbsent(Day(2025, 9, 8), Day(2025, 9, 8)), 0); // two periods: no half-day
    EXPECT_EQ(suite.GetLignesJours(Day(2025, 9, 8), Day(2025, 9, 8)).value(0),
              QStringLiteral("08/09: OO--- ---"));
}

// Where the archive already holds a key of a live row, the row the years
// showed stays: the live one for the closed year's days, the archive's for
// older days; either way the live table lets the row go.
TEST_F(ClotureArchives, AKeyBothTablesHoldKeepsTheRowItsYearShowed)
{
    const int eleve = school.studentIds[5];
    struct Cas
    {
        TDateTime jour;
        int typeArchive;
        int attendu;
    };
    const Cas cas[] = {{Day(2024, 12, 2), kRetard, kAbsent}, {Day(2023, 12, 4), kRetard, kRetard}};
    for (const Cas &c : cas) {
        AddPeriods(eleve, c.jour, {7}, kAbsent);
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO ARCHIVES_ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) "
                                   "VALUES (:iEleve, :dJour, 7, :iType)"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(c.jour);
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(c.typeArchive);
        q.ExecSQL();
    }
    Annee(kYear, false)->ClotureAnnee();
    for (const Cas &c : cas) {
        const QString jour = QStringLiteral("'%1 00:00:00'").arg(c.jour.ToDate().toString(Qt::ISODate));
        EXPECT_EQ(Lignes(QStringLiteral("SELECT TYPE_ABSENCE FROM ARCHIVES_ABSENCES WHERE ELEVE_ID = %1 AND "
                                        "HEURE = 7 AND DATE_ABS = %2")
                             .arg(eleve)
                             .arg(jour)),
                  QStringList{QString::number(c.attendu)})
            << c.jour.ToDate().toString(Qt::ISODate).toStdString();
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = %1 AND DATE_ABS = %2")
                             .arg(eleve)
                             .arg(jour)),
                  0);
    }
}

// A fault while the facts are filed, after the absences moved and the
// pupils left: both years stay as they were, and the year in memory too.
TEST_F(ClotureArchives, AFaultWhileFilingTheFactsLeavesBothYearsAsTheyWere)
{
    TDatabase *db = DataModule1->DBItm;
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        db->Execute(QStringLiteral("CREATE FUNCTION panne_archives() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                   "BEGIN RAISE EXCEPTION 'panne simulée'; END $$"));
        db->Execute(QStringLiteral("CREATE TRIGGER panne_archives BEFORE INSERT ON ARCHIVES_FAIT_DISCIPLINE "
                                   "FOR EACH ROW EXECUTE FUNCTION panne_archives()"));
    } else {
        db->Execute(QStringLiteral("CREATE TRIGGER panne_archives BEFORE INSERT ON ARCHIVES_FAIT_DISCIPLINE "
                                   "BEGIN SELECT RAISE(ABORT, 'panne simulée'); END"));
    }
    const QList<QStringList> tables = Tables();
    QStringList avant;
    {
        const auto ouverte = Annee(kYear, false);
        avant = Lecture(*ouverte);
    }
    EXPECT_THROW(Annee(kYear, false)->ClotureAnnee(), Exception);
    EXPECT_EQ(Tables(), tables);
    EXPECT_EQ(GlobalParams.ANNEE, kYear);
    EXPECT_FALSE(db->InTransaction());
    const auto ouverte = Annee(kYear, false);
    EXPECT_EQ(Lecture(*ouverte), avant);
}

struct ColonneOrphelineActive
{
    ColonneOrphelineActive() { g_colonneOrpheline = true; }
    ~ColonneOrphelineActive() { g_colonneOrpheline = false; }
};

using ClotureColonneOrpheline = ClotureArchives;

// A live column the archive lacks would be lost: the closing is refused
// and nothing is written.
TEST_F(ClotureColonneOrpheline, AColumnTheArchiveLacksRefusesTheClosing)
{
    // Switched on once the database is made, whether it was built for this
    // test or copied: the test adds the column itself.
    const ColonneOrphelineActive actif;
    ExecSql(QStringLiteral("ALTER TABLE FAIT_DISCIPLINE ADD COLUMN COLONNE_ORPHELINE VARCHAR(10)"));
    ExecSql(QStringLiteral("UPDATE FAIT_DISCIPLINE SET COLONNE_ORPHELINE = 'x' WHERE FAIT_ID = 901"));
    const QList<QStringList> tables = Tables();
    try {
        Annee(kYear, false)->ClotureAnnee();
        ADD_FAILURE() << "closed with a column the archive lacks";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("L'année scolaire 2024 - 2025 n'a pas été clôturée : la table "
                                 "ARCHIVES_FAIT_DISCIPLINE n'a pas la colonne COLONNE_ORPHELINE de "
                                 "la table FAIT_DISCIPLINE, qui serait perdue. Rien n'a été "
                                 "modifié."));
    }
    EXPECT_EQ(Tables(), tables);
    EXPECT_EQ(GlobalParams.ANNEE, kYear);
}

} // namespace
