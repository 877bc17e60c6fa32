// Closing the year, merging a pupil entered twice, and the duplicate files'
// moves, archive and national-number merges.

#include "core/base/Exception.h"
#include "model/school/tests/year/PupilRows.h"
#include "model/school/tests/year/YearFixture.h"
#include "platform/Schema.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// A second workstation on the same database.
std::unique_ptr<TDatabase> AutrePosteCloture()
{
    // The profile is copied from the main connection so that both reach the same database. The
    // caller opens and closes the connection itself.
    auto db = std::make_unique<TDatabase>(QStringLiteral("autre-poste"));
    db->SetProfile(DataModule1->DBItm->Profile());
    return db;
}

// The rows of a table as texts, sorted: compared whole before and after.
QStringList ContenuTable(const char *table)
{
    // Each row becomes one text in column order, such as "12|2024|4" for pupil 12, year 2024 and
    // value 4. The table name goes straight into the SQL, so it must be a literal of the test.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
    q.Open();
    QStringList lignes;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList valeurs;
        for (int i = 0; i < q.FieldCount(); ++i) {
            TField &f = q.Fields(i);
            // NULL gets its own mark so that it differs from an empty text, and blobs are written
            // in hexadecimal so that binary content can be compared as text.
            valeurs << (f.IsNull()
                            ? QStringLiteral("<null>")
                            : (f.DataType() == TFieldType::ftBlob ? QString::fromLatin1(f.AsBytes().toHex())
                                                                  : f.AsString()));
        }
        lignes << valeurs.join(QLatin1Char('|'));
    }
    // The query has no ORDER BY, so sorting is what makes two readings comparable. The order is
    // that of texts: "10|" comes before "9|".
    std::sort(lignes.begin(), lignes.end());
    return lignes;
}

// Every table the closing and the merges write.
QList<QStringList> EtatBaseMaintenance()
{
    // Only the tables named here are compared. A step that writes to another table needs its name
    // added before the checks for an unchanged database can notice it.
    QList<QStringList> tables;
    for (const char *t :
         {"ELEVES", "ETUDES", "ADRESSE", "INFO_ELEVE", "PHOTO_ELEVE", "ABSENCES", "ABSENCES_INITIALE",
          "UTILISATEUR", "COMPTEUR_FONCTIONEL", "PARAM", "BULLETIN_MODELE_PERIODE", "BULLETIN_ELEVE",
          "DOCUMENT_ELEVE", "EI_ELEVE", "STAGE", "FAIT_DISCIPLINE", "TECH_ELEVES", "SUIVI_ELEVE"})
        tables << ContenuTable(t);
    return tables;
}

// QVariant::toInt also gives 0 for a null or invalid value. Use Texte where NULL and zero must be
// told apart.
int CompteMaintenance(const QString &sql)
{
    return FirstValue(sql).toInt();
}

class YearMaintenance : public YearDb
{
protected:
    // The base constructor has already copied GlobalParams when the year is set, so its destructor
    // undoes this assignment too.
    YearMaintenance() : YearDb({60, 0, kYear, true}) { GlobalParams.ANNEE = kYear; }

    static void Absence(int eleveId, TDateTime jour, int heure, std::optional<int> justif = std::nullopt)
    {
        // Without a justification JUSTIF_ID is NULL, which Absences shows as "-".
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, JUSTIF_ID) VALUES "
                                   "(:iEleve, :dJour, :iHeure, :iJustif)"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(heure);
        if (justif)
            q.ParamByName(QStringLiteral("iJustif")).SetAsInteger(*justif);
        else
            q.ParamByName(QStringLiteral("iJustif")).Clear();
        q.ExecSQL();
    }
    // "day/period/justification" of the pupil's absences, in date order.
    static QStringList Absences(int eleveId)
    {
        // An absence of 1 October 2024, period 2, justification 6 reads "2024-10-01/2/6". Sorting
        // by day and period lets the tests write their expected lists in a fixed order, whatever
        // the order of insertion.
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT DATE_ABS, HEURE, JUSTIF_ID FROM ABSENCES WHERE ELEVE_ID = :iEleve "
                                   "ORDER BY DATE_ABS, HEURE"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.Open();
        QStringList l;
        for (q.First(); !q.Eof(); q.Next())
            l << QStringLiteral("%1/%2/%3")
                     .arg(q.Fields(0).AsDateTime().ToDateTime().date().toString(Qt::ISODate))
                     .arg(q.Fields(1).AsInteger())
                     .arg(q.Fields(2).IsNull() ? QStringLiteral("-") : q.Fields(2).AsString());
        return l;
    }
    static void Photo(int eleveId, const QByteArray &photo)
    {
        // A null QByteArray still writes a row, with PHOTO at NULL; a pupil without any row is
        // obtained by not calling this. PhotoDe reports the two cases as "null" and "none".
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO) VALUES (:iEleve, :bPhoto)"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        if (photo.isNull())
            q.ParamByName(QStringLiteral("bPhoto")).Clear();
        else
            q.ParamByName(QStringLiteral("bPhoto")).SetAsBytes(photo);
        q.ExecSQL();
    }
    // The pupil's photo row: "none", "null" or the bytes.
    static QString PhotoDe(int eleveId)
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT PHOTO FROM PHOTO_ELEVE WHERE ELEVE_ID = :iEleve"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.Open();
        if (q.IsEmpty())
            return QStringLiteral("none");
        // The photo is read from the first row only, so a second row left behind by a merge has to
        // fail the test here.
        EXPECT_EQ(q.RecordCount(), 1);
        return q.Fields(0).IsNull() ? QStringLiteral("null") : QString::fromLatin1(q.Fields(0).AsBytes());
    }
    static void Adresse(int eleveId, const QString &rue)
    {
        // The street is placed between quotes without escaping, so it must not contain an
        // apostrophe.
        Exec(QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID, ADRESSE) VALUES (%1, '%2')")
                 .arg(eleveId)
                 .arg(rue));
    }
    static QString AdresseDe(int eleveId)
    {
        // An invalid value means that the pupil has no address row, which the merge cases expect
        // as "none".
        const QVariant v =
            Scalar(QStringLiteral("SELECT ADRESSE FROM ADRESSE WHERE ELEVE_ID = %1").arg(eleveId));
        return v.isValid() ? v.toString() : QStringLiteral("none");
    }
    static QString Texte(const QString &sql)
    {
        // A missing row and a NULL both give "<null>", so neither can pass for an expected text.
        const QVariant v = Scalar(sql);
        return v.isValid() && !v.isNull() ? v.toString() : QStringLiteral("<null>");
    }
    // The year as stored in the database. The tests compare it with GlobalParams.ANNEE, the copy
    // in memory, because a closing has to move both.
    static QString ParamAnnee()
    {
        return Texte(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'ANNEE'"));
    }
};

// ---------------------------------------------------------------- closing

TEST_F(YearMaintenance, ClosingTheYearResetsCountersArchivesAbsencesAndMovesTheYearTwice)
{
    // The closing stamps the rows it changes with the current date, so the clock is fixed to make
    // DATE_MAJ predictable.
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 7, 3, 10, 0, 0, 0));
    // The three pupils have separate roles: a has an initial absence count to archive, b already
    // has an archived one for 2024, and c has study rows in the years around 2024.
    const int a = school.studentIds[0], b = school.studentIds[1], c = school.studentIds[2];
    Exec(QStringLiteral(
        "INSERT INTO UTILISATEUR (USER_CODE, NOM, CPT_JUSTIFICATIF) VALUES ('CLOT', 'Clôture', 7)"));
    // Removes what the fixture may hold under these names, so that each counter has a single row.
    // CPT_ABSENCE_GLOBAL must go from 12 to 0, while AUTRE must stay at 5.
    Exec(QStringLiteral("DELETE FROM COMPTEUR_FONCTIONEL WHERE NOM IN ('CPT_ABSENCE_GLOBAL', 'AUTRE')"));
    Exec(QStringLiteral("INSERT INTO COMPTEUR_FONCTIONEL (NOM, VALEUR) VALUES ('CPT_ABSENCE_GLOBAL', 12)"));
    Exec(QStringLiteral("INSERT INTO COMPTEUR_FONCTIONEL (NOM, VALEUR) VALUES ('AUTRE', 5)"));
    Exec(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = 4, BIBLIO_PAYE = '1' WHERE ELEVE_ID = %1")
             .arg(a));
    // The 6 here conflicts with the 2 archived just below. The closing must keep the 2 and still
    // clear the 6.
    Exec(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = 6 WHERE ELEVE_ID = %1").arg(b));
    Exec(QStringLiteral(
             "INSERT INTO ABSENCES_INITIALE (ELEVE_ID, ANNEESCOLAIRE, ABSENCE_INIT) VALUES (%1, 2024, 2)")
             .arg(b));
    // One open and one closed period, both flagged, so that the reset is checked for either state.
    Exec(QStringLiteral("INSERT INTO BULLETIN_MODELE_PERIODE (MODELEID, PERIODENUM, OUVERT, FLG_PARENT) "
                        "VALUES (1, 1, '1', 1), (1, 2, '0', 1)"));
    // A row of the next year, already open, and one of 2023 left open.
    Etude suivante;
    // The first closing must pass over this 2025 row, and the second must close it.
    suivante.year = 2025;
    suivante.classe = suivante.grille = QStringLiteral("2G");
    suivante.inscription = Day(2025, 8, 25);
    AddStudy(c, suivante);
    // Copied from the 2025 row, then moved to 2023. Neither closing concerns that year, so this
    // row stays open to the end.
    Etude ancienne = suivante;
    ancienne.year = 2023;
    ancienne.inscription = Day(2023, 8, 28);
    AddStudy(c, ancienne);
    // Counted before the closing, to be compared with the number of rows that carry the new exit
    // date afterwards.
    const int ouvertes2024 =
        CompteMaintenance(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ANNEE_SCOLAIRE = 2024 "
                                         "AND DATE_SORTIE IS NULL"));
    // Keeps the later comparison from succeeding on a handful of rows or on none.
    ASSERT_GT(ouvertes2024, 40);
    const int fermees2024 =
        CompteMaintenance(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ANNEE_SCOLAIRE = 2024 "
                                         "AND DATE_SORTIE IS NOT NULL"));
    ASSERT_GT(fermees2024, 0);
    // The pupil left during the year. His own exit date is kept as text to show that the closing
    // does not overwrite it.
    const QString sortieLeft =
        Texte(QStringLiteral("SELECT DATE_SORTIE FROM ETUDES WHERE ELEVE_ID = %1").arg(school.leftIds[0]));

    const auto ecole = Load();
    ecole->ClotureAnnee();

    EXPECT_EQ(CompteMaintenance(
                  QStringLiteral("SELECT CPT_JUSTIFICATIF FROM UTILISATEUR WHERE USER_CODE = 'CLOT'")),
              0);
    EXPECT_EQ(CompteMaintenance(
                  QStringLiteral("SELECT VALEUR FROM COMPTEUR_FONCTIONEL WHERE NOM = 'CPT_ABSENCE_GLOBAL'")),
              0);
    EXPECT_EQ(CompteMaintenance(QStringLiteral("SELECT VALEUR FROM COMPTEUR_FONCTIONEL WHERE NOM = 'AUTRE'")),
              5);
    // Archived once per pupil and year: b keeps his earlier row.
    QStringList archivees{QStringLiteral("%1|2024|4").arg(a), QStringLiteral("%1|2024|2").arg(b)};
    // Sorted as ContenuTable sorts, by text. If a were 9 and b 10, "10|2024|2" would come before
    // "9|2024|4" although a is listed first. Comparing the whole table also shows that pupils
    // without an initial count get no archive row.
    archivees.sort();
    EXPECT_EQ(ContenuTable("ABSENCES_INITIALE"), archivees);
    // Checked over all pupils and for NULL, not zero: b's count must be cleared even though it was
    // not archived.
    EXPECT_EQ(
        CompteMaintenance(QStringLiteral("SELECT COUNT(*) FROM INFO_ELEVE WHERE ABSENCE_INIT IS NOT NULL "
                                         "OR BIBLIO_PAYE IS NOT NULL")),
        0);
    // Every open row of the year leaves on 15 August, changed today; others stay.
    EXPECT_EQ(CompteMaintenance(QStringLiteral(
                  "SELECT COUNT(*) FROM ETUDES WHERE ANNEE_SCOLAIRE = 2024 AND DATE_SORTIE IS NULL")),
              0);
    // Both dates are bound as parameters, so the check does not depend on how the database writes
    // a date as text. The exit falls in 2025, the calendar year in which the school year 2024
    // ends.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ANNEE_SCOLAIRE = 2024 AND DATE_SORTIE = :dSortie "
                       "AND DATE_MAJ = :dMaj"));
    q.ParamByName(QStringLiteral("dSortie")).SetAsDateTime(Day(2025, 8, 15));
    q.ParamByName(QStringLiteral("dMaj")).SetAsDateTime(Day(2025, 7, 3));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), ouvertes2024);
    EXPECT_EQ(
        Texte(QStringLiteral("SELECT DATE_SORTIE FROM ETUDES WHERE ELEVE_ID = %1").arg(school.leftIds[0])),
        sortieLeft);
    // The two are c's rows of 2023 and 2025, which a closing of 2024 must leave alone.
    EXPECT_EQ(
        CompteMaintenance(
            QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ANNEE_SCOLAIRE <> 2024 AND DATE_SORTIE IS NULL "
                           "AND ELEVE_ID = %1")
                .arg(c)),
        2);
    // The flags must end as NULL; a period reset to '0' would still be counted here.
    EXPECT_EQ(CompteMaintenance(
                  QStringLiteral("SELECT COUNT(*) FROM BULLETIN_MODELE_PERIODE WHERE OUVERT IS NOT NULL "
                                 "OR FLG_PARENT IS NOT NULL")),
              0);
    EXPECT_EQ(ParamAnnee(), QStringLiteral("2025"));
    EXPECT_EQ(GlobalParams.ANNEE, 2025);
    EXPECT_EQ(ecole->AnneeScolaire, 2024); // the caller builds its years again
    // An open transaction would swallow the statements that follow, the second closing included.
    EXPECT_FALSE(DataModule1->DBItm->InTransaction());

    // Twice in a row: the next year is closed in turn.
    Exec(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = 3 WHERE ELEVE_ID = %1").arg(a));
    // The same object is used although its AnneeScolaire is still 2024. That 2025 gets closed
    // shows that the year does not come from that member.
    ecole->ClotureAnnee();
    EXPECT_EQ(ParamAnnee(), QStringLiteral("2026"));
    EXPECT_EQ(GlobalParams.ANNEE, 2026);
    // The archive key includes the year, so a now has a row for 2025 beside the one for 2024.
    EXPECT_TRUE(ContenuTable("ABSENCES_INITIALE").contains(QStringLiteral("%1|2025|3").arg(a)));
    EXPECT_EQ(
        CompteMaintenance(
            QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE DATE_SORTIE IS NULL AND ELEVE_ID = %1").arg(c)),
        1); // 2023's row stays open
}

TEST_F(YearMaintenance, ClosingIsRefusedWhenAnotherWorkstationClosedTheYearFirst)
{
    // Gives the closing something to archive and clear, so that a refusal coming too late would
    // show in the tables.
    Exec(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = 4 WHERE ELEVE_ID = %1")
             .arg(school.studentIds[0]));
    // The year is loaded, and GlobalParams still says 2024, before the other workstation moves the
    // stored year to 2025.
    const auto ecole = Load();
    auto autre = AutrePosteCloture();
    autre->Open();
    autre->Execute(QStringLiteral("UPDATE PARAM SET VALEUR = '2025' WHERE CODE_PARAM = 'ANNEE'"));
    autre->Close();
    // Taken after the other workstation's update, so any difference found later can only come from
    // the refused closing.
    const QList<QStringList> avant = EtatBaseMaintenance();
    try {
        ecole->ClotureAnnee();
        // ADD_FAILURE records the failure without throwing, so the handler below is not entered. A
        // try block is used instead of EXPECT_THROW because the message has to be read.
        ADD_FAILURE() << "a year closed elsewhere was closed again";
    } catch (const Exception &e) {
        EXPECT_TRUE(
            e.Message().startsWith(QStringLiteral("L'année scolaire 2024 - 2025 n'a pas été clôturée")))
            << e.Message().toStdString();
        // The quotation marks matter: 2025 already appears in "2024 - 2025", whereas the quoted
        // year is the one found in the database.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("« 2025 »")));
    }
    EXPECT_EQ(EtatBaseMaintenance(), avant);
    // The refusal does not bring the memory up to the stored year either; GlobalParams stays at
    // 2024.
    EXPECT_EQ(GlobalParams.ANNEE, 2024);
    EXPECT_FALSE(DataModule1->DBItm->InTransaction());
}

// A statement failing late (the exits, or the study rows' move) undoes the
// ones before it, and the year in memory stays.
TEST_F(YearMaintenance, AFaultInTheMiddleOfACloseOrAMergeLeavesTheDatabaseUnchanged)
{
    // One duplicate serves both halves of the test: its study row stops the closing, and the move
    // of the same row stops the merge.
    const int doublon = AddPupil(QStringLiteral("Doublon"), QStringLiteral("Panne"));
    const int reste = school.studentIds[3];
    // Written before the fault: a row of the year that cannot be updated.
    Etude panne;
    panne.classe = QStringLiteral("PANNE");
    panne.grille = QStringLiteral("X");
    AddStudy(doublon, panne);
    InstallePanneEtudes();
    // The address, photo and absence give the merge other rows to move, so an incomplete rollback
    // would be seen in one of those tables.
    Adresse(doublon, QStringLiteral("Rue du Doublon"));
    Photo(doublon, QByteArray("photo"));
    Absence(doublon, Day(2024, 10, 1), 1);
    // These two values are what the closing resets besides the study rows; both must be back after
    // the failure.
    Exec(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = 4 WHERE ELEVE_ID = %1").arg(reste));
    Exec(QStringLiteral("UPDATE UTILISATEUR SET CPT_JUSTIFICATIF = 3"));
    const auto ecole = Load();
    // One snapshot serves both failures. Once the closing is shown to have left everything as it
    // was, it is still the right starting state for the merge.
    const QList<QStringList> avant = EtatBaseMaintenance();
    EXPECT_THROW(ecole->ClotureAnnee(), Exception);
    EXPECT_EQ(EtatBaseMaintenance(), avant);
    EXPECT_EQ(GlobalParams.ANNEE, 2024);
    // The failed closing must also end its transaction, or the merge below would start inside it.
    EXPECT_FALSE(DataModule1->DBItm->InTransaction());

    EXPECT_THROW(ecole->FusionneEleves(doublon, reste), Exception);
    EXPECT_EQ(EtatBaseMaintenance(), avant);
    EXPECT_FALSE(DataModule1->DBItm->InTransaction());
}

// ---------------------------------------------------------------- merge

TEST_F(YearMaintenance, MergingGivesTheDuplicatesIdentityRowsAddressAndPhotoToTheRemainingRecord)
{
    // Three states, because a photo row without a picture is not the same as no row: Aucune writes
    // nothing, Vide a row holding NULL, Image a row with bytes.
    enum TPhoto { Aucune, Vide, Image };
    struct Case
    {
        const char *name;
        bool adresseReste, adresseDoublon;
        TPhoto photoReste, photoDoublon;
        const char *adresseAttendue, *photoAttendue;
    };
    // The duplicate's address and picture win when it has them; otherwise the remaining record
    // keeps its own. An empty photo row counts as no picture: it neither replaces an existing one,
    // as in the fourth case, nor moves across, as in the fifth.
    const Case cases[] = {
        {"both with address and photo", true, true, Image, Image, "Rue du Doublon", "doublon"},
        {"only the remaining record has them", true, false, Image, Aucune, "Rue du Reste", "reste"},
        {"only the duplicate has them", false, true, Aucune, Image, "Rue du Doublon", "doublon"},
        {"the duplicate's photo row holds no picture", true, false, Image, Vide, "Rue du Reste", "reste"},
        {"neither has a picture", false, false, Aucune, Vide, "none", "none"},
    };
    const auto ecole = Load();
    // One running key for all tables and all cases, so that no two rows inserted here share an
    // identifier.
    int cle = 90000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are new in each case, so the result of one merge cannot influence the next.
        const int reste = AddPupil(QStringLiteral("Reste"), QStringLiteral("Ancien"), QStringLiteral("R1"));
        const int doublon =
            AddPupil(QStringLiteral("Doublon"), QStringLiteral("Nouveau"), QStringLiteral("D1"),
                     QStringLiteral("F"), QStringLiteral("05.01.02-123.45"));
        if (c.adresseReste)
            Adresse(reste, QStringLiteral("Rue du Reste"));
        if (c.adresseDoublon)
            Adresse(doublon, QStringLiteral("Rue du Doublon"));
        // The empty QByteArray is null, which makes Photo write a row with NULL.
        if (c.photoReste != Aucune)
            Photo(reste, c.photoReste == Image ? QByteArray("reste") : QByteArray());
        if (c.photoDoublon != Aucune)
            Photo(doublon, c.photoDoublon == Image ? QByteArray("doublon") : QByteArray());
        Exec(QStringLiteral(
                 "INSERT INTO INFO_ELEVE (ELEVE_ID, MAIL) VALUES (%1, 'reste@x'), (%2, 'doublon@x')")
                 .arg(reste)
                 .arg(doublon));
        // Absences: last year's stay with each; this year's come from the duplicate.
        Absence(reste, Day(2023, 10, 2), 1);
        // Same day and period as the duplicate's absence with justification 6. After the merge
        // there must be one row for it, the duplicate's.
        Absence(reste, Day(2024, 10, 1), 2);
        // Justified, and in the same period as the remaining record's absence of 2023, yet it must
        // not replace that one because it belongs to last year.
        Absence(doublon, Day(2023, 10, 2), 1, 5);
        Absence(doublon, Day(2024, 10, 1), 2, 6);
        Absence(doublon, Day(2024, 11, 5), 3);
        // The default year 2024 applies. The remaining record has no study row, so exactly one is
        // expected after the merge.
        Etude e;
        e.classe = e.grille = QStringLiteral("3G");
        AddStudy(doublon, e);
        // Table, key column and pupil column. The last is spelled ELEVEID in two of the tables,
        // which is why it is listed for each. FRAIS_ELEVE is there to show what the merge leaves
        // behind.
        for (const auto &[table, cleCol, eleveCol] :
             {std::tuple{"BULLETIN_ELEVE", "BULLETINID", "ELEVEID"},
              {"DOCUMENT_ELEVE", "DOCUMENT_ELEVE_ID", "ELEVEID"},
              {"EI_ELEVE", "EI_ELEVE_ID", "ELEVE_ID"},
              {"EMPRUNT_LIVRE", "EMPRUNT_LIVRE_ID", "ELEVE_ID"},
              {"ENGAGEMENTS_ELEVE", "ENGAGEMENTS_ELEVE_ID", "ELEVE_ID"},
              {"EVALUATION_COMPETENCE_PIA", "EVALUATION_COMPETENCE_PIA_ID", "ELEVE_ID"},
              {"FAIT_DISCIPLINE", "FAIT_ID", "ELEVE_ID"},
              {"GROUPE_CLASSES", "GROUPE_CLASSE_ID", "ELEVE_ID"},
              {"STAGE", "STAGE_ID", "ELEVE_ID"},
              {"FRAIS_ELEVE", "FRAIS_ELEVE_ID", "ELEVE_ID"}})
            Exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, %5)")
                     .arg(QLatin1String(table), QLatin1String(cleCol), QLatin1String(eleveCol))
                     .arg(++cle)
                     .arg(doublon));

        // The order of the arguments matters: the first file gives its rows and is marked, the
        // second remains.
        ecole->FusionneEleves(doublon, reste);

        EXPECT_EQ(AdresseDe(reste), QLatin1String(c.adresseAttendue));
        EXPECT_EQ(AdresseDe(doublon), QStringLiteral("none"));
        EXPECT_EQ(PhotoDe(reste), QLatin1String(c.photoAttendue));
        EXPECT_EQ(PhotoDe(doublon), QStringLiteral("none"));
        // The whole information row is the duplicate's, so its mail address replaces the other
        // one.
        EXPECT_EQ(Texte(QStringLiteral("SELECT MAIL FROM INFO_ELEVE WHERE ELEVE_ID = %1").arg(reste)),
                  QStringLiteral("doublon@x"));
        // The first entry is the remaining record's own absence of 2023, unjustified as before.
        // The second took justification 6 from the duplicate, and the third existed only there.
        EXPECT_EQ(Absences(reste),
                  (QStringList{QStringLiteral("2023-10-02/1/-"), QStringLiteral("2024-10-01/2/6"),
                               QStringLiteral("2024-11-05/3/-")}));
        EXPECT_EQ(Absences(doublon), QStringList{QStringLiteral("2023-10-02/1/5")});
        // The identity is the duplicate's; the duplicate stays, marked.
        EXPECT_EQ(
            Texte(QStringLiteral("SELECT NOM || '/' || PRENOM || '/' || MATRICULE || '/' || NISS FROM ELEVES "
                                 "WHERE ELEVE_ID = %1")
                      .arg(reste)),
            QStringLiteral("Doublon/Nouveau/D1/05.01.02-123.45"));
        EXPECT_EQ(Texte(QStringLiteral("SELECT NOM FROM ELEVES WHERE ELEVE_ID = %1").arg(doublon)),
                  QStringLiteral("Doublon[FUSIONE]"));
        EXPECT_EQ(EtudesDe(reste).size(), 1u);
        // These two tables are counted apart from the others because their pupil column is
        // ELEVEID.
        for (const char *table : {"BULLETIN_ELEVE", "DOCUMENT_ELEVE"})
            EXPECT_EQ(CompteMaintenance(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ELEVEID = %2")
                                            .arg(QLatin1String(table))
                                            .arg(reste)),
                      1)
                << table;
        for (const char *table : {"EI_ELEVE", "EMPRUNT_LIVRE", "ENGAGEMENTS_ELEVE",
                                  "EVALUATION_COMPETENCE_PIA", "FAIT_DISCIPLINE", "GROUPE_CLASSES", "STAGE"})
            EXPECT_EQ(CompteMaintenance(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ELEVE_ID = %2")
                                            .arg(QLatin1String(table))
                                            .arg(reste)),
                      1)
                << table;
        // Fees are not the merge's: the duplicate keeps them.
        EXPECT_EQ(CompteMaintenance(
                      QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE ELEVE_ID = %1").arg(doublon)),
                  1);
        EXPECT_FALSE(DataModule1->DBItm->InTransaction());
    }

    // A long name keeps the mark within its 30 characters; a file merged
    // with itself stays as it is.
    const int longNom = AddPupil(QStringLiteral("Abcdefghijklmnopqrstuvwxyzabcd"), QStringLiteral("Long"));
    const int autre = AddPupil(QStringLiteral("Autre"), QStringLiteral("Fichier"));
    ecole->FusionneEleves(longNom, autre);
    // The name has 30 letters and the mark 9 characters, so the first 21 letters, up to u, are
    // kept.
    EXPECT_EQ(Texte(QStringLiteral("SELECT NOM FROM ELEVES WHERE ELEVE_ID = %1").arg(longNom)),
              QStringLiteral("Abcdefghijklmnopqrstu[FUSIONE]"));
    const QList<QStringList> avant = EtatBaseMaintenance();
    // With the same file on both sides, moving rows and marking the source would damage the very
    // file that should remain, so nothing may be written.
    ecole->FusionneEleves(autre, autre);
    EXPECT_EQ(EtatBaseMaintenance(), avant);
}

TEST_F(YearMaintenance, CopyingTheIdentityRefreshesTheLoadedPupil)
{
    const auto ecole = Load();
    TEleve *cible = ecole->GetEleveById(school.studentIds[4]);
    TEleve *source = ecole->GetEleveById(school.studentIds[5]);
    // Both pointers are used below, so the test stops here if either pupil was not loaded.
    ASSERT_TRUE(cible && source);
    // The previous year is created first, then its list of pupils is filled. The assertion that
    // follows makes sure that there is a list for the copy to discard.
    ecole->GetEcolePrecedente();
    ecole->EcolePrecedente->GetListeEleves();
    ASSERT_TRUE(ecole->EcolePrecedente->ListeEleves);
    ecole->CopieIdentiteEleve(cible, source);
    EXPECT_EQ(cible->NOM, source->NOM);
    EXPECT_EQ(cible->PRENOM, source->PRENOM);
    EXPECT_EQ(cible->GetAdresse().ADRESSE, source->GetAdresse().ADRESSE);
    EXPECT_EQ(cible->GetInfo().NISS, source->GetInfo().NISS);
    // The previous year's pupils may hold the old identity, so their list has to be gone after the
    // copy.
    EXPECT_FALSE(ecole->EcolePrecedente->ListeEleves);
    // The lookups see the new name.
    EXPECT_EQ(ecole->GetEleveById(school.studentIds[4]), cible);
}

// ---------------------------------------------------------------- duplicate files

TEST_F(YearMaintenance, EachMoveGivesTheSourceRowsToTheTargetAndCountsThem)
{
    const auto ecole = Load();
    const int source = AddPupil(QStringLiteral("Source"), QStringLiteral("S"));
    const int cible = AddPupil(QStringLiteral("Cible"), QStringLiteral("C"));
    // A third pupil with one row in each table, to show that a move is limited to the source's
    // rows.
    const int tiers = AddPupil(QStringLiteral("Tiers"), QStringLiteral("T"));
    // A table with its key and pupil columns, and the number of rows the source gets there.
    struct Ligne
    {
        const char *table, *cle, *eleve;
        int lignes;
    };
    struct Case
    {
        const char *name;
        // The moves share one signature, source then target, and return the number of rows moved,
        // so one loop can run them all.
        int (TEcole::*move)(int, int);
        std::vector<Ligne> lignes;
    };
    // The counts vary between cases so that a move acting on the wrong table gives a wrong number.
    // The last case covers two tables, and its result is their sum, 2 + 1 = 3.
    const Case cases[] = {
        {"discipline", &TEcole::TransfereFaitsDiscipline, {{"FAIT_DISCIPLINE", "FAIT_ID", "ELEVE_ID", 2}}},
        {"fees", &TEcole::TransfereFraisEleve, {{"FRAIS_ELEVE", "FRAIS_ELEVE_ID", "ELEVE_ID", 1}}},
        {"fee payments",
         &TEcole::TransferePaiementsFrais,
         {{"FRAIS_PAIEMENT", "FRAIS_PAIEMENT_ID", "ELEVE_ID", 3}}},
        {"meal payments",
         &TEcole::TransferePaiementsRepas,
         {{"REPAS_PAIEMENT", "REPAS_PAIEMENT_ID", "ELEVE_ID", 2}}},
        {"meals", &TEcole::TransfereRepas, {{"REPAS_ELEVE", "REPAS_ELEVE_ID", "ELEVE_ID", 4}}},
        {"documents and follow-up",
         &TEcole::TransfereDocumentsEtSuivi,
         {{"DOCUMENT_ELEVE", "DOCUMENT_ELEVE_ID", "ELEVEID", 2},
          {"SUIVI_ELEVE", "SUIVI_ELEVE_ID", "ELEVE_ID", 1}}},
    };
    int cle = 91000;
    auto compte = [](const Ligne &l, int eleveId) {
        return CompteMaintenance(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3")
                                     .arg(QLatin1String(l.table), QLatin1String(l.eleve))
                                     .arg(eleveId));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int attendu = 0;
        for (const Ligne &l : c.lignes) {
            // Runs once more than lignes: the first row goes to the third pupil, the others to the
            // source. For 3 fee payments that makes 4 inserts.
            for (int i = 0; i <= l.lignes; ++i)
                Exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, %5)")
                         .arg(QLatin1String(l.table), QLatin1String(l.cle), QLatin1String(l.eleve))
                         .arg(++cle)
                         .arg(i == 0 ? tiers : source));
            attendu += l.lignes;
        }
        // The pointer is taken out with get() because unique_ptr has no ->* operator.
        EXPECT_EQ((ecole.get()->*c.move)(source, cible), attendu);
        for (const Ligne &l : c.lignes) {
            EXPECT_EQ(compte(l, cible), l.lignes) << l.table;
            EXPECT_EQ(compte(l, source), 0) << l.table;
            EXPECT_EQ(compte(l, tiers), 1) << l.table;
        }
        // The source has nothing left, so a repeated move must find no rows and report 0.
        EXPECT_EQ((ecole.get()->*c.move)(source, cible), 0);
    }
}

// Per day and period: a justified absence wins over an unjustified one; the
// target never gets a second row of the same period.
TEST_F(YearMaintenance, MovingAbsencesKeepsTheJustifiedOneOfEachPeriod)
{
    const auto ecole = Load();
    const int source = AddPupil(QStringLiteral("Source"), QStringLiteral("S"));
    const int cible = AddPupil(QStringLiteral("Cible"), QStringLiteral("C"));
    const TDateTime j1 = Day(2024, 10, 7), j2 = Day(2024, 10, 8);
    // Each pair of rows covers one way two files can meet in a period; the last two absences, on
    // the second day, have no counterpart.
    Absence(cible, j1, 1);
    Absence(source, j1, 1, 7); // justified on the source only
    Absence(cible, j1, 2);
    Absence(source, j1, 2); // neither justified
    Absence(cible, j1, 3, 8);
    Absence(source, j1, 3); // justified on the target only
    Absence(source, j2, 1);
    Absence(cible, j2, 2);
    // The two are period 1 of the first day, where the source's justified absence replaces the
    // target's, and period 1 of the second day, which the target did not have.
    EXPECT_EQ(ecole->FusionneAbsences(source, cible), 2);
    EXPECT_EQ(Absences(cible),
              (QStringList{QStringLiteral("2024-10-07/1/7"), QStringLiteral("2024-10-07/2/-"),
                           QStringLiteral("2024-10-07/3/8"), QStringLiteral("2024-10-08/1/-"),
                           QStringLiteral("2024-10-08/2/-")}));
    // The source keeps the rows that lost: period 2, where neither is justified, and period 3,
    // where the target's is.
    EXPECT_EQ(Absences(source),
              (QStringList{QStringLiteral("2024-10-07/2/-"), QStringLiteral("2024-10-07/3/-")}));
    // The rows left on the source still lose to the target's, so a second run changes nothing.
    EXPECT_EQ(ecole->FusionneAbsences(source, cible), 0);
}

TEST_F(YearMaintenance, DeletingAFileArchivesItWholeAndLeavesItsOtherRows)
{
    // The archive has every column of the pupils' table.
    QStringList colonnes;
    for (const ColumnDef &c : Schema::FindTable(QStringLiteral("TECH_ELEVES"))->columns)
        colonnes << c.name;
    // Goes through all modules, not just the first match, so that pupil columns declared by any
    // registered module are checked as well. A new column of ELEVES therefore has to be added to
    // TECH_ELEVES too.
    for (const SchemaModule &m : Schema::Modules())
        for (const TableDef &t : m.tables)
            if (t.name == QLatin1String("ELEVES"))
                for (const ColumnDef &c : t.columns)
                    EXPECT_TRUE(colonnes.contains(c.name)) << c.name.toStdString();

    const auto ecole = Load();
    // This file has study rows in two years and its twin in one, which gives both answers of
    // IsEleveUneAnnee.
    const int id = school.duplicateMatriculeId;
    ASSERT_GT(id, 0);
    EXPECT_FALSE(ecole->IsEleveUneAnnee(id)); // last year and this one
    EXPECT_TRUE(ecole->IsEleveUneAnnee(school.duplicateMatriculeTwinId));
    // Fills two columns so that the comparison with the archive covers actual values in them.
    Exec(QStringLiteral("UPDATE ELEVES SET NOTES = 'note', COMPTEUR_ABS = 3 WHERE ELEVE_ID = %1").arg(id));
    // ContenuTable puts the identifier first, so the anchored pattern picks exactly one pupil: for
    // 12 it matches "12|" but not "112|" or "123|". Comparing this text with the archive also
    // requires both tables to list their columns in the same order.
    const QStringList ligne =
        ContenuTable("ELEVES").filter(QRegularExpression(QStringLiteral("^%1\\|").arg(id)));
    ASSERT_EQ(ligne.size(), 1);
    // The study rows must survive the deletion, so their number is noted beforehand.
    const std::size_t etudes = EtudesDe(id).size();

    ecole->SupprimeEleve(id);
    EXPECT_EQ(ContenuTable("TECH_ELEVES"), ligne);
    EXPECT_EQ(CompteMaintenance(QStringLiteral("SELECT COUNT(*) FROM ELEVES WHERE ELEVE_ID = %1").arg(id)),
              0);
    EXPECT_EQ(EtudesDe(id).size(), etudes);

    // An unknown file: nothing copied, nothing deleted.
    const QList<QStringList> avant = EtatBaseMaintenance();
    ecole->SupprimeEleve(999999);
    // This deletion applies only to files without study rows, so the twin must stay.
    ecole->SupprimeEleveSansEtude(school.duplicateMatriculeTwinId); // has study rows
    EXPECT_EQ(EtatBaseMaintenance(), avant);
}

TEST_F(YearMaintenance, MergeCandidatesArePresentPupilsWithAnExitedFileOfTheirMatricule)
{
    // Two present pupils sharing a number, two files sharing a blank one.
    QList<int> presents;
    // Takes four pupils who are present and outside the fixture's own duplicate pair, so that the
    // changes below cannot disturb the one expected result.
    for (int id : school.studentIds)
        if (!school.leftIds.contains(id) && id != school.duplicateMatriculeTwinId && presents.size() < 4)
            presents << id;
    // Sharing a number is not enough: both pupils are present, and a candidate needs an exited
    // file on the other side.
    Exec(QStringLiteral("UPDATE ELEVES SET MATRICULE = 'MEME' WHERE ELEVE_ID IN (%1, %2)")
             .arg(presents[0])
             .arg(presents[1]));
    // A blank number identifies nobody, so these two must not be paired.
    Exec(QStringLiteral("UPDATE ELEVES SET MATRICULE = ' ' WHERE ELEVE_ID IN (%1, %2)")
             .arg(presents[2])
             .arg(presents[3]));
    // An exited pupil whose number only a file of no year holds.
    const int sorti = school.leftIds[0];
    Exec(QStringLiteral("UPDATE ELEVES SET MATRICULE = 'HORS' WHERE ELEVE_ID = %1").arg(sorti));
    AddPupil(QStringLiteral("Hors"), QStringLiteral("Année"), QStringLiteral("HORS"));

    const auto ecole = Load();
    // The lists start with pupils who are not candidates, to show that the call replaces what they
    // contain.
    QList<TEleve *> present{ecole->GetEleveById(presents[0])}, sortis{ecole->GetEleveById(sorti)};
    ecole->GetElevesDoublonsMatricule(present, sortis);
    // Only the fixture's pair remains: the present twin in one list, the exited file with the same
    // number in the other.
    EXPECT_EQ(Ids(present), QList<int>{school.duplicateMatriculeTwinId});
    EXPECT_EQ(Ids(sortis), QList<int>{school.duplicateMatriculeId});
}

TEST_F(YearMaintenance, PreEnrolledFilesMergeIntoTheFileOfTheirNationalNumber)
{
    const auto ecole = Load();
    // The first file is the one that disappears, the second the one that receives its rows.
    const int pre = school.preEnrolledId, garde = school.preEnrolledTwinId;
    ASSERT_GT(pre, 0);
    // Read from the database so that the two empty files below carry exactly the same number.
    const QString niss = Texte(QStringLiteral("SELECT NISS FROM ELEVES WHERE ELEVE_ID = %1").arg(pre));
    // Two more files of that number without any study row: deleted first.
    const int vide1 =
        AddPupil(QStringLiteral("Vide"), QStringLiteral("Un"), QString(), QStringLiteral("M"), niss);
    const int vide2 =
        AddPupil(QStringLiteral("Vide"), QStringLiteral("Deux"), QString(), QStringLiteral("M"), niss);
    // Only the file to be merged gets a picture here, so finding it on the kept file proves that
    // it was moved.
    Photo(pre, QByteArray("pre"));
    const std::size_t etudesGarde = EtudesDe(garde).size();

    ecole->FusionneDoublonsNiss(2024);
    // The empty files are removed before the remaining holders are counted, so four files with one
    // number still lead to a single target and to no message.
    EXPECT_TRUE(boxes.Shown().isEmpty());
    EXPECT_EQ(EtudesDe(garde).size(), etudesGarde + 1);
    EXPECT_EQ(PhotoDe(garde), QStringLiteral("pre"));
    // All three files leave ELEVES, the merged one as well as the two empty ones, and each is
    // archived exactly once.
    for (int id : {pre, vide1, vide2}) {
        EXPECT_EQ(
            CompteMaintenance(QStringLiteral("SELECT COUNT(*) FROM ELEVES WHERE ELEVE_ID = %1").arg(id)), 0)
            << id;
        EXPECT_EQ(
            CompteMaintenance(QStringLiteral("SELECT COUNT(*) FROM TECH_ELEVES WHERE ELEVE_ID = %1").arg(id)),
            1)
            << id;
    }

    // A file whose number nobody else holds: nothing changes.
    const int seul = AddPupil(QStringLiteral("Seul"), QStringLiteral("Préinscrit"), QString(),
                              QStringLiteral("F"), QStringLiteral("99.01.01-001.01"));
    // Reused further down, for the second pre-enrolled pupil and as the base of the 2023 rows.
    Etude e;
    e.classe = e.grille = QStringLiteral("1G");
    AddStudy(seul, e);
    QList<QStringList> avant = EtatBaseMaintenance();
    ecole->FusionneEleveNiss(QStringLiteral("99.01.01-001.01"), seul);
    EXPECT_EQ(EtatBaseMaintenance(), avant);

    // Two other files with study rows remain: the message, and nothing
    // changes, not even the file without rows that was deleted on the way.
    const QString autre = QStringLiteral("98.02.02-002.02");
    const int pre2 = AddPupil(QStringLiteral("Double"), QStringLiteral("Préinscrit"), QString(),
                              QStringLiteral("M"), autre);
    Exec(QStringLiteral("UPDATE ELEVES SET MATRICULE_QUIO = 'PRE-2' WHERE ELEVE_ID = %1").arg(pre2));
    AddStudy(pre2, e);
    Etude ancienne = e;
    ancienne.year = 2023;
    // Two files of the same number, both with a study row, so there is no single target to merge
    // into.
    for (const char *prenom : {"Premier", "Second"})
        AddStudy(AddPupil(QStringLiteral("Ancien"), QLatin1String(prenom),
                          QStringLiteral("M-%1").arg(QLatin1String(prenom)), QStringLiteral("M"), autre),
                 ancienne);
    // Has no study row, so it is deleted before the conflict is found. The snapshot below includes
    // it, which means that the deletion has to be undone.
    AddPupil(QStringLiteral("Vide"), QStringLiteral("Trois"), QString(), QStringLiteral("M"), autre);
    avant = EtatBaseMaintenance();
    // The answer must be scripted before the call, as a box that no test expects makes the test
    // fail.
    boxes.Script(MessageAnswer::Ok);
    ecole->FusionneDoublonsNiss(2024);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text,
              QStringLiteral("Il existe plusieurs élèves possédant le même numéro de registre national : ") +
                  autre +
                  QStringLiteral("\r\nVeuillez contacter le support Quio pour traiter ce cas de figure."));
    EXPECT_EQ(EtatBaseMaintenance(), avant);
    // The direct check shows the message again and so needs its own answer. It returns false when
    // several files remain, and it must leave the tables alone as well.
    boxes.Script(MessageAnswer::Ok);
    EXPECT_FALSE(ecole->VerifieDoublonsNiss(autre, pre2));
    EXPECT_EQ(EtatBaseMaintenance(), avant);
    EXPECT_FALSE(DataModule1->DBItm->InTransaction());
}

} // namespace
