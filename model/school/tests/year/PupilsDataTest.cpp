/*
 * Checks how a loaded school year becomes rows of an in-memory table, one per pupil, for the merge
 * fields of letters. The fixture builds the table and hands it to the school with a function that
 * turns a field code into a column name. Each test prepares its pupils, loads the year, fills the
 * table and finds the rows again by ELEVE_ID. The table lives as long as the test, so it is
 * emptied before a second filling.
 */
#include "model/school/tests/year/YearFixture.h"
#include "platform/TMemTable.h"

namespace {

// The report's table: one field per merge-field code used here, named "F"
// and the code, as the report window names them after CODE_DOCUMENTS.
class PupilsData : public YearDb
{
protected:
    PupilsData()
    {
        donnees.AddField(QStringLiteral("ELEVE_ID"), TFieldType::ftInteger);
        for (int code : {17, 18, 104, 106, 93, 108, 113, 75, 29, 98, 111})
            donnees.AddField(QStringLiteral("F%1").arg(code), TFieldType::ftString);
        for (int code : {39, 14})
            donnees.AddField(QStringLiteral("F%1").arg(code), TFieldType::ftDateTime);
    }
    // Static, so that its address is an ordinary function pointer which can be handed over without
    // an object.
    static QString Nom(int code) { return QStringLiteral("F%1").arg(code); }
    void Remplit(TEcole &ecole, bool avecSortis)
    {
        ecole.RemplitDonneesEleves(donnees, avecSortis, &PupilsData::Nom);
    }
    // The rows of that pupil.
    QList<int> Rows(int eleveId) const
    {
        // Returns a list of row indexes and not a single one, so that a pupil missing from the
        // table or listed twice shows in its size.
        QList<int> rows;
        for (int r = 0; r < donnees.RecordCount(); ++r)
            if (donnees.Value(r, QStringLiteral("ELEVE_ID")).toInt() == eleveId)
                rows << r;
        return rows;
    }
    QString Text(int row, int code) const { return donnees.AsString(row, Nom(code)); }

    TMemTable donnees;
};

} // namespace

TEST_F(PupilsData, OneRowPerPupilFromTheRowHeWasLoadedWith)
{
    // Both pupils come from the shared fixture. Without them the checks would run on id 0 or an
    // empty list, so the test stops here.
    ASSERT_NE(school.classChangerId, 0);
    ASSERT_FALSE(school.leftIds.isEmpty());
    const int parti = school.leftIds.first();
    const auto ecole = Load();

    Remplit(*ecole, false);
    ASSERT_EQ(Rows(school.classChangerId).size(), 1);
    const int r = Rows(school.classChangerId).first();
    EXPECT_EQ(Text(r, 106), QStringLiteral("1G"));
    EXPECT_EQ(Text(r, 93), QStringLiteral("B")); // the open row, not the closed one in 1G A
    EXPECT_TRUE(donnees.IsNull(r, Nom(108)));
    EXPECT_TRUE(Rows(parti).isEmpty());
    EXPECT_EQ(donnees.State(), TDataSetState::dsInsert); // the last row is the caller's to post

    donnees.EmptyDataSet();
    Remplit(*ecole, true);
    EXPECT_EQ(Rows(school.classChangerId).size(), 1);
    ASSERT_EQ(Rows(parti).size(), 1);
    EXPECT_FALSE(donnees.IsNull(Rows(parti).first(), Nom(108)));
    // With the exited pupils included, the table has as many rows as the year has pupils: nobody
    // is left out and nobody is doubled by a second study row.
    EXPECT_EQ(donnees.RecordCount(), ecole->NbEleves);
}

TEST_F(PupilsData, MergeFieldsOfAPupil)
{
    AddClassCode(QStringLiteral("5T"), QStringLiteral("5T"), 1, 5);
    // The expected F104 values agree with the matricule followed by its remainder modulo 97: 123
    // gives 26, while 77, 78 and 79 are below 97 and give themselves. Results 30 and 23 both yield
    // the text of F113, 100 leaves it empty.
    const struct
    {
        const char *matricule;
        int resultat;
        int typeSortie; // -1: no information row
        const char *f104, *f113, *f98;
    } cases[] = {
        {"123", 30, 1, "123-26", "Epreuve de remise à niveau", "Sortie autorisée"},
        {"", 23, 0, "", "Epreuve de remise à niveau", "Sortie non autorisée"},
        {"77", 100, -1, "77-77", "", ""},
        // Kind 2: the pupil's own permissions, in their order; none at all
        // still says so on the letter.
        {"78", 30, 2, "78-78", "Epreuve de remise à niveau", "ME - VE"},
        {"79", 30, 2, "79-79", "Epreuve de remise à niveau", "Sortie particulière"},
    };
    Exec(QStringLiteral("INSERT INTO TYPE_SORTIE (TYPE_SORTIE_ID, LIBELLE, CODE_SORTIE, TYPE_SORTIE) VALUES "
                        "(1, 'Vendredi après-midi', 'VE', 5)"));
    Exec(QStringLiteral("INSERT INTO TYPE_SORTIE (TYPE_SORTIE_ID, LIBELLE, CODE_SORTIE, TYPE_SORTIE) VALUES "
                        "(2, 'Mercredi midi', 'ME', 6)"));
    SetParam("SRCINFELEV", QStringLiteral("Siel (ordinaire)"));
    QList<int> ids;
    for (const auto &c : cases) {
        // The matricule also serves as first name. All the pupils share the internal number
        // 240042, which is expected in F104 just for the one whose matricule is blank.
        const int id = AddPupil(QStringLiteral("Fusion"), QString::fromLatin1(c.matricule),
                                QString::fromLatin1(c.matricule), QStringLiteral("M"), QString(),
                                QStringLiteral("240042"));
        Etude e;
        e.classe = e.grille = QStringLiteral("5T");
        AddStudy(id, e);
        Exec(QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = %1 WHERE ELEVE_ID = %2").arg(c.resultat).arg(id));
        if (c.typeSortie >= 0)
            Exec(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, TYPE_SORTIE_AUTO) VALUES (%1, %2)")
                     .arg(id)
                     .arg(c.typeSortie));
        ids << id;
    }
    // The pupil with matricule 78 gets ME first and VE second, the reverse of their
    // TYPE_SORTIE_ID, so "ME - VE" cannot come from the order of those ids. The pupil with 79 gets
    // none.
    Exec(QStringLiteral("INSERT INTO SORTIE_ELEVE (SORTIE_ELEVE_ID, ELEVE_ID, TYPE_SORTIE_ID) VALUES (1, %1, 2)")
             .arg(ids[3]));
    Exec(QStringLiteral("INSERT INTO SORTIE_ELEVE (SORTIE_ELEVE_ID, ELEVE_ID, TYPE_SORTIE_ID) VALUES (2, %1, 1)")
             .arg(ids[3]));
    // A box number made of one blank counts as none, so the address ends after the house number.
    // The "b" of the next pupil adds "bte b".
    Exec(QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID, ADRESSE, NUMERO, NUM_BOITE) VALUES (%1, 'Rue Haute', "
                        "'12', ' ')")
             .arg(ids[1]));
    Exec(QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID, ADRESSE, NUMERO, NUM_BOITE) VALUES (%1, 'Rue Basse', "
                        "'3', 'b')")
             .arg(ids[2]));
    // 129 is 128 + 1, so its lowest seven bits hold 1, the value behind the expected "G".
    Exec(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 129 WHERE CLASSE_CODE = '5T'"));
    const auto ecole = Load();
    Remplit(*ecole, false);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].matricule);
        ASSERT_EQ(Rows(ids[i]).size(), 1);
        const int r = Rows(ids[i]).first();
        // A blank matricule gives the internal number instead.
        EXPECT_EQ(Text(r, 104), *cases[i].matricule ? QString::fromUtf8(cases[i].f104) : QStringLiteral("240042"));
        EXPECT_EQ(Text(r, 113), QString::fromUtf8(cases[i].f113));
        EXPECT_EQ(Text(r, 98), QString::fromUtf8(cases[i].f98));
        EXPECT_EQ(Text(r, 75), QStringLiteral("G")); // 129 read on its lowest seven bits
        EXPECT_EQ(donnees.AsDateTime(r, Nom(14)), Day(2024, 8, 26));
    }
    EXPECT_EQ(Text(Rows(ids[1]).first(), 29), QStringLiteral("Rue Haute 12"));
    EXPECT_EQ(Text(Rows(ids[2]).first(), 29), QStringLiteral("Rue Basse 3 bte b"));
    EXPECT_EQ(Text(Rows(ids[0]).first(), 29), QString()); // no address row: still listed
}

// A past year lists, without the exited pupils, those the year's closing
// let go (31 August, or 15 August in its older form) but not those who left
// during the year.
TEST_F(PupilsData, PastYearKeepsThePupilsOfTheClosing)
{
    AddClassCode(QStringLiteral("5T"), QStringLiteral("5T"), 1, 5);
    const struct
    {
        TDateTime sortie;
        bool liste;
    } cases[] = {{Day(2025, 8, 31), true}, {Day(2025, 8, 15), true}, {Day(2025, 3, 1), false}, {TDateTime(), true}};
    QList<int> ids;
    for (const auto &c : cases) {
        const int id = AddPupil(QStringLiteral("Passé"), QStringLiteral("Élève"));
        Etude e;
        e.classe = e.grille = QStringLiteral("5T");
        e.sortie = c.sortie;
        AddStudy(id, e);
        ids << id;
    }
    // The same year is loaded twice, here as a past one. The two August exits then count as
    // present to the end, and just the pupil who left on 1 March is missing.
    const auto passee = Load(kYear, true);
    Remplit(*passee, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Rows(ids[i]).size(), cases[i].liste ? 1 : 0) << i;

    donnees.EmptyDataSet();
    const auto courante = Load();
    // Loaded as the current year, an exit date of any kind removes the pupil, the two closing
    // dates included. One of the four remains.
    Remplit(*courante, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Rows(ids[i]).size(), cases[i].sortie.IsZero() ? 1 : 0) << i;
}
