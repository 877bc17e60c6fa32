/*
 * Checks the upkeep of ETUDES rows (removing duplicates, archiving before deletion, updating from
 * a Siel record) and the drawing of justification numbers from three kinds of counter. Tests write
 * rows with chosen change times, call the school's method, then read the tables back to see which
 * rows or values remain. Further connections act as other workstations, so that a number
 * remembered in memory or drawn twice shows up. Where a message is expected, its answer is queued
 * before the call.
 */
#include "model/school/CompteursJustificatifs.h"
#include "model/school/EcritureEleves.h"
#include "model/school/tests/year/YearFixture.h"
#include "platform/Schema.h"

#include <QSet>
#include <thread>

namespace {

// A second workstation on the same database.
std::unique_ptr<TDatabase> OtherConnection(const QString &name)
{
    // Shares the main connection's profile but comes back unopened; the caller opens and closes
    // it, and the race test does so inside the thread that uses it.
    auto db = std::make_unique<TDatabase>(name);
    db->SetProfile(DataModule1->DBItm->Profile());
    return db;
}

class StudyRows : public YearDb
{
protected:
    // Writes DATE_MAJ directly, because both the choice among duplicates and the naming of a row
    // to delete depend on it.
    static void SetMaj(int etudeId, TDateTime maj)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE ETUDES SET DATE_MAJ = :dMaj WHERE ETUDE_ID = :iId"));
        q.ParamByName(QStringLiteral("dMaj")).SetAsDateTime(maj);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(etudeId);
        q.ExecSQL();
    }
    // Sorted by id, so the expected lists below follow the order in which the rows were added. The
    // table name is put into the text because an SQL parameter cannot stand for a table.
    static QList<int> EtudeIds(int eleveId, const char *table = "ETUDES")
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ETUDE_ID FROM %1 WHERE ELEVE_ID = :iEleve ORDER BY ETUDE_ID")
                        .arg(QLatin1String(table)));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.Open();
        QList<int> ids;
        for (q.First(); !q.Eof(); q.Next())
            ids << q.Fields(0).AsInteger();
        return ids;
    }
    // All these times fall on 10 September 2024, so rows differ only by time of day, down to the
    // millisecond where a test needs it.
    static TDateTime At(int h, int m, int s, int ms = 0)
    {
        return Day(2024, 9, 10) + TDateTime::EncodeTime(h, m, s, ms).Value();
    }
};

} // namespace

// Three open rows of a year with one inscription date: the newest of the
// same class first, then the newest of all stays. Another year's row, newer
// still, and closed rows are no duplicates.
TEST_F(StudyRows, DuplicateOpenRowsOfAYearGo)
{
    const int p = AddPupil(QStringLiteral("Double"), QStringLiteral("Rangée"));
    Etude e;
    e.classe = e.grille = QStringLiteral("3G");
    const int ancien = AddStudy(p, e);
    const int recent = AddStudy(p, e);
    Etude autre = e;
    // Only the class changes; the grille stays 3G, so the two rows are told apart by class alone.
    autre.classe = QStringLiteral("4G");
    const int autreClasse = AddStudy(p, autre);
    Etude ferme = e;
    ferme.sortie = Day(2024, 10, 1);
    const int fermee = AddStudy(p, ferme);
    Etude precedente = e;
    precedente.year = 2023;
    const int anneePrecedente = AddStudy(p, precedente);
    // Among the open 3G rows, 11:00 beats 10:00 and ancien goes. Then recent at 11:00 beats
    // autreClasse at 9:00. The closed row is the oldest of all and still stays, and the 2023 row
    // at 12:00 would win if years were mixed.
    SetMaj(ancien, At(10, 0, 0));
    SetMaj(recent, At(11, 0, 0));
    SetMaj(autreClasse, At(9, 0, 0));
    SetMaj(fermee, At(8, 0, 0));
    SetMaj(anneePrecedente, At(12, 0, 0));
    // Same inscription date, same change time: neither is older.
    const int q = AddPupil(QStringLiteral("Jumelle"), QStringLiteral("Rangée"));
    SetMaj(AddStudy(q, e), At(10, 0, 0));
    SetMaj(AddStudy(q, autre), At(10, 0, 0));

    const auto ecole = Load();
    ecole->SupprimeDoublonsEtudes();
    EXPECT_EQ(EtudeIds(p), (QList<int>{recent, fermee, anneePrecedente}));
    // A tie removes nothing: deleting on "not newer" instead of "older" could lose both rows.
    EXPECT_EQ(EtudeIds(q).size(), 2);
}

TEST_F(StudyRows, TheArchiveHoldsEveryColumnOfTheStudyRows)
{
    const TableDef *etudes = Schema::FindTable(QStringLiteral("ETUDES"));
    const TableDef *archive = Schema::FindTable(QStringLiteral("ETUDES_SUPPRIMEE"));
    // Both definitions are dereferenced below, so a missing table has to end the test here.
    ASSERT_TRUE(etudes && archive);
    QStringList noms;
    for (const ColumnDef &c : archive->columns)
        noms << c.name;
    // The check runs one way: the archive may have further columns, but a study column it lacks
    // would have nowhere to go when a row is archived.
    for (const ColumnDef &c : etudes->columns)
        EXPECT_TRUE(noms.contains(c.name)) << c.name.toStdString();
}

// The row is named by its change time to the second; it goes to the
// archive with the user's code only when it is the only one of that second.
TEST_F(StudyRows, DeletingARowArchivesItFirst)
{
    const int p = AddPupil(QStringLiteral("Archive"), QStringLiteral("Rangée"));
    Etude e;
    e.classe = e.grille = QStringLiteral("3G");
    const int gardee = AddStudy(p, e);
    const int visee = AddStudy(p, e);
    const int memeSeconde1 = AddStudy(p, e);
    const int memeSeconde2 = AddStudy(p, e);
    // One millisecond before the second of visee. Rounding instead of cutting to the second would
    // put both rows at 10:15:30 and make the deletion ambiguous.
    SetMaj(gardee, At(10, 15, 29, 999));
    SetMaj(visee, At(10, 15, 30));
    // Both belong to 14:00:00 although .700 would round up to 14:00:01, so the call with .500
    // below has to find two rows.
    SetMaj(memeSeconde1, At(14, 0, 0, 100));
    SetMaj(memeSeconde2, At(14, 0, 0, 700));
    const auto ecole = Load();

    // No row of that second: nothing, silently.
    ecole->SupprimeEtude(p, QStringLiteral("SECR"), At(9, 0, 0));
    EXPECT_EQ(EtudeIds(p).size(), 4);

    // The 400 milliseconds differ from the stored time on purpose: only the whole second has to
    // match.
    ecole->SupprimeEtude(p, QStringLiteral("SECR"), At(10, 15, 30, 400));
    EXPECT_EQ(EtudeIds(p), (QList<int>{gardee, memeSeconde1, memeSeconde2}));
    EXPECT_EQ(EtudeIds(p, "ETUDES_SUPPRIMEE"), QList<int>{visee});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT USER_CODE FROM ETUDES_SUPPRIMEE")).toString(), QStringLiteral("SECR"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CLASSE_CODE FROM ETUDES_SUPPRIMEE")).toString(), QStringLiteral("3G"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ETUDES_SUPPRIMEE WHERE DATE_SUPPRESSION IS NOT NULL "
                                    "AND INSCRIPTION_DATE IS NOT NULL"))
                  .toInt(),
              1);

    // Two rows of that second: the message, neither copied nor deleted.
    boxes.Script(MessageAnswer::Ok);
    ecole->SupprimeEtude(p, QStringLiteral("SECR"), At(14, 0, 0, 500));
    // A single box over the whole test also proves that the two earlier calls showed none.
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("L'effacement n'a pas été effectué. Ce cas particulier doit "
                                                    "être géré par le service de support d'Quio"));
    EXPECT_EQ(EtudeIds(p).size(), 3);
    EXPECT_EQ(EtudeIds(p, "ETUDES_SUPPRIMEE"), QList<int>{visee});
    // The refusal must also end its transaction, or later work on the shared connection would run
    // inside it.
    EXPECT_FALSE(DataModule1->DBItm->InTransaction());
}

TEST_F(StudyRows, TheOpenRowTakesTheFilesOptions)
{
    AddClassCode(QStringLiteral("1 D2 3 TQ"), QStringLiteral("1 D2 3 TQ"), 3, 3);
    const int p = AddPupil(QStringLiteral("Siel"), QStringLiteral("Rangée"));
    Etude e;
    e.classe = e.grille = QStringLiteral("1 D2 3 TQ");
    const int etude = AddStudy(p, e);
    Exec(QStringLiteral("UPDATE ETUDES SET CODE_RELIGION = 'C', CODE_LANGUE = 'N', CODE_LANGUE_2 = 'A', "
                        "CODE_LANGUE_3 = 'D', CODE_INTEXT = 'E' WHERE ETUDE_ID = %1")
             .arg(etude));
    SetMaj(etude, At(8, 0, 0));
    const auto ecole = Load();
    // DATE_MAJ serves as the witness of a write: it must stay the same when nothing differs and
    // move when something does.
    auto maj = [&] { return FirstValue(QStringLiteral("SELECT DATE_MAJ FROM ETUDES WHERE ETUDE_ID = %1").arg(etude)); };
    auto colonne = [&](const char *c) {
        return FirstValue(QStringLiteral("SELECT %1 FROM ETUDES WHERE ETUDE_ID = %2").arg(QLatin1String(c)).arg(etude))
            .toString();
    };

    TInfoSiel siel;
    siel.ClasseCode = QStringLiteral("1 D2 3 TQ");
    siel.CodeReligion = QStringLiteral("C");
    siel.CodeLangue1 = QStringLiteral("N");
    siel.CodeLangue2 = QStringLiteral("A");
    siel.CodeLangue3 = QStringLiteral("D");
    siel.CodeIntExt = QStringLiteral("E");
    const QVariant avant = maj();
    ecole->MetAJourEtudeSiel(p, siel); // the same values: the row stays as it was
    EXPECT_EQ(maj(), avant);

    // The alternatives fill empty languages; the ordinary file's qualifying
    // years keep the second and third languages the school wrote.
    SetParam("SRCINFELEV", QStringLiteral("Siel (ordinaire)"));
    // Language 1 is empty, so its alternative E is taken. Language 2 is empty with no alternative
    // set and stays A. Language 3 arrives as X but the school's D is kept, while religion and form
    // are still written.
    siel.CodeLangue1.clear();
    siel.CodeLangueAlt1 = QStringLiteral("E");
    siel.CodeLangue2.clear();
    siel.CodeLangue3 = QStringLiteral("X");
    siel.CodeReligion = QStringLiteral("M");
    siel.Forme = QStringLiteral("F2");
    ecole->MetAJourEtudeSiel(p, siel);
    EXPECT_EQ(colonne("CODE_LANGUE"), QStringLiteral("E"));
    EXPECT_EQ(colonne("CODE_LANGUE_2"), QStringLiteral("A"));
    EXPECT_EQ(colonne("CODE_LANGUE_3"), QStringLiteral("D"));
    EXPECT_EQ(colonne("CODE_RELIGION"), QStringLiteral("M"));
    EXPECT_EQ(colonne("FORME"), QStringLiteral("F2"));
    EXPECT_NE(maj(), avant);

    // Two open rows: the file cannot tell which, nothing changes.
    AddStudy(p, e);
    siel.CodeReligion = QStringLiteral("P");
    ecole->MetAJourEtudeSiel(p, siel);
    EXPECT_EQ(colonne("CODE_RELIGION"), QStringLiteral("M"));
}

// Each mode draws from its owner's row, reading what the other
// workstations drew meanwhile.
TEST_F(StudyRows, JustificationNumbersInEachMode)
{
    Exec(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM) VALUES ('JUST', 'Justin')"));
    // The user counter belongs to the user this query is opened on, so it has to be open before
    // mode 1 draws.
    DataModule1->QryUtilisateur.ParamByName(QStringLiteral("sCodeUtilisateur")).SetAsString(QStringLiteral("JUST"));
    DataModule1->QryUtilisateur.Open();
    const int p = AddPupil(QStringLiteral("Numéro"), QStringLiteral("Justif"));
    // The global counter may already hold a value, so its first number is expected relative to it;
    // the new user and the new pupil start at 1.
    const int avantGlobal = Scalar(QStringLiteral("SELECT COALESCE(VALEUR, 0) FROM COMPTEUR_FONCTIONEL "
                                                  "WHERE NOM = 'CPT_ABSENCE_GLOBAL'"))
                                .toInt();
    auto other = OtherConnection(QStringLiteral("autre-poste"));
    other->Open();
    // The owner's key is a user code, a counter name or a pupil id depending on the mode, hence
    // the variant.
    const struct
    {
        const char *mode;
        TCompteurJustificatif compteur;
        QVariant proprietaire;
        int premier;
    } cases[] = {
        {"1", TCompteurJustificatif::Utilisateur, QStringLiteral("JUST"), 1},
        {"2", TCompteurJustificatif::Global, QStringLiteral("CPT_ABSENCE_GLOBAL"), avantGlobal + 1},
        {"3", TCompteurJustificatif::Eleve, p, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        SetParam("CPT_ABSENC", QLatin1String(c.mode));
        const auto ecole = Load();
        // For a new pupil the draws give 1, then 2 on the other connection, then 3. A counter
        // remembered by the school would give 2 again.
        EXPECT_EQ(ecole->GetNumeroJustificatif(p), c.premier);
        EXPECT_EQ(TireCompteurJustificatif(*other, c.compteur, c.proprietaire), c.premier + 1);
        EXPECT_EQ(ecole->GetNumeroJustificatif(p), c.premier + 2);
    }
    // The open user query must show the last number too, without the test reopening it.
    EXPECT_EQ(DataModule1->QryUtilisateur.FieldByName(QStringLiteral("CPT_JUSTIFICATIF")).AsInteger(), 3);

    // A mode that is no number, or none of the three: nothing drawn.
    for (const char *mode : {"x", "4", ""}) {
        SetParam("CPT_ABSENC", QLatin1String(mode));
        EXPECT_EQ(Load()->GetNumeroJustificatif(p), -1) << mode;
    }
    // Still 3 from mode 3 alone: neither the other two modes nor the invalid ones touched the
    // pupil's counter.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COMPTEUR_ABS FROM ELEVES WHERE ELEVE_ID = %1").arg(p)).toInt(), 3);
    // An invalid mode gives -1 without a message, unlike a missing owner.
    EXPECT_TRUE(boxes.Shown().isEmpty());
    other->Close();
}

TEST_F(StudyRows, AMissingOwnerIsReportedAndGivesMinusOne)
{
    const auto ecole = Load();
    // Deleted after the load, so the missing row is first met when a number is drawn.
    Exec(QStringLiteral("DELETE FROM COMPTEUR_FONCTIONEL WHERE NOM = 'CPT_ABSENCE_GLOBAL'"));
    DataModule1->QryUtilisateur.ParamByName(QStringLiteral("sCodeUtilisateur")).SetAsString(QStringLiteral("PERSONNE"));
    // One answer for each of the three failing draws below, whose messages are then checked in the
    // same order.
    boxes.Script(MessageAnswer::Ok);
    boxes.Script(MessageAnswer::Ok);
    boxes.Script(MessageAnswer::Ok);
    EXPECT_EQ(ecole->IncrementeCompteurGlobal(QStringLiteral("CPT_ABSENCE_GLOBAL")), -1);
    EXPECT_EQ(ecole->IncrementeCompteurUtilisateur(), -1);
    EXPECT_EQ(ecole->IncrementeCompteurAbs(999999), -1);
    ASSERT_EQ(boxes.Shown().size(), 3);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Le compteur global absence n'existe pas !"));
    // Only the fixed beginning is compared, since the error detail follows it.
    EXPECT_TRUE(boxes.Shown()[1].text.startsWith(
        QStringLiteral("Impossible de mettre à jour le compteur d'absence\r\nCode erreur : ")));
    EXPECT_TRUE(boxes.Shown()[2].text.startsWith(
        QStringLiteral("Erreur durant la récupération d'un numéro de justificatif élève : ")));
    EXPECT_FALSE(DataModule1->DBItm->InTransaction());
}

// Two workstations drawing the same pupil's numbers at the same time.
TEST_F(StudyRows, TwoConnectionsDrawingAtOnceGetDistinctNumbers)
{
    const int p = AddPupil(QStringLiteral("Course"), QStringLiteral("Numéros"));
    constexpr int kDraws = 40;
    std::unique_ptr<TDatabase> postes[2] = {OtherConnection(QStringLiteral("poste-a")),
                                            OtherConnection(QStringLiteral("poste-b"))};
    std::vector<int> tires[2];
    QString erreurs[2];
    // Each thread uses only the connection, list and error text at its own index, so the test
    // itself needs no lock.
    auto tire = [&](int i) {
        try {
            postes[i]->Open();
            for (int n = 0; n < kDraws; ++n)
                tires[i].push_back(TireCompteurJustificatif(*postes[i], TCompteurJustificatif::Eleve, p));
            postes[i]->Close();
        } catch (const Exception &e) {
            // An exception leaving a thread's function would end the whole program, so its message
            // is kept and checked after the joins.
            erreurs[i] = e.Message();
        }
    };
    std::thread a(tire, 0), b(tire, 1);
    // Both threads must have finished before the lists and error texts are read.
    a.join();
    b.join();
    EXPECT_TRUE(erreurs[0].isEmpty()) << erreurs[0].toStdString();
    EXPECT_TRUE(erreurs[1].isEmpty()) << erreurs[1].toStdString();
    QSet<int> vus;
    for (const auto &liste : tires)
        for (int v : liste) {
            EXPECT_FALSE(vus.contains(v)) << "drawn twice: " << v;
            vus.insert(v);
        }
    // Two threads of 40 draws must give 80 different numbers and leave the counter at 80. If both
    // read the same value before writing, a number would repeat and the counter would fall short.
    EXPECT_EQ(vus.size(), 2 * kDraws);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COMPTEUR_ABS FROM ELEVES WHERE ELEVE_ID = %1").arg(p)).toInt(), 2 * kDraws);
}
