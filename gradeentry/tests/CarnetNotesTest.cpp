/*
 * Checks the gradebook exchange in both directions: a teacher's pupils, subjects and grades
 * written to a folder as fixed-size binary records, and edited grade records applied to the stored
 * report cards. Data goes from the rows through CreeCarnetNotes into files, through ReadGradebook
 * into records, and back into the rows through RecupereCarnetNotes, which takes a folder, or
 * AppliqueCotesCarnet, which takes records. The codec tests compare records with hand-computed
 * bytes and need no database, while the CarnetNotes tests run on a fixture school and compare with
 * values fetched by their own SQL. That fixture keeps the loaded year and teacher between calls,
 * so a test that changes rows calls Relit before it looks at them through the model again.
 */
#include "gradeentry/CarnetNotes.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/base/Clock.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ProfsBulletin.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace {

// A record's hand-computed image: zeros with these bytes at these offsets.
QByteArray CarnetImage(int taille, std::initializer_list<std::pair<int, QByteArray>> morceaux)
{
    // Starting from zeros means that padding and unused text room are compared too: a stray byte
    // left there by the encoder makes the test fail.
    QByteArray b(taille, '\0');
    // Each piece replaces exactly as many bytes as it brings, so the image keeps its size as long
    // as the piece ends within it. A piece running past the end would lengthen the array.
    for (const auto &[offset, octets] : morceaux)
        b.replace(offset, octets.size(), octets);
    return b;
}

QByteArray CarnetHex(const char *hex)
{
    // The digits may be split over several literals, even in the middle of a byte, because the
    // compiler joins them before they are converted.
    return QByteArray::fromHex(hex);
}

QByteArray CarnetLire(const QString &chemin)
{
    // A missing file gives a marker text instead of an empty array, so that "not written" and
    // "written but empty" compare as different.
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// A stored date as either driver gives it.
double CarnetDateLue(const QVariant &v)
{
    // A driver with a real timestamp type hands over a QDateTime, while SQLite, which has no date
    // type, hands over the ISO text. Both become the same day number, so the expected bytes do not
    // depend on the database.
    if (v.typeId() == QMetaType::QDateTime)
        return TDateTime::FromDateTime(v.toDateTime()).Value();
    return TDateTime::FromIsoText(v.toString()).Value();
}

void CarnetEcrire(const QString &chemin, const QByteArray &octets)
{
    // ASSERT_TRUE needs a function returning void and leaves this helper only, so the caller goes
    // on after a failed open. WriteOnly empties an existing file, and the bytes are flushed when f
    // goes out of scope.
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(octets);
}

TEST(CodecCarnet, CoteRecordMatchesItsByteImage)
{
    TCoteCarnet r;
    // Values wider than one byte show the byte order: 0x01020304 must come out as 04 03 02 01, and
    // 300, which is 0x12C, as 2c 01.
    r.EleveId = 0x01020304;
    r.BulletinId = 5;
    r.PeriodeNum = 2;
    r.MatiereId = 300;
    r.MatiereClasseId = 0x10000;
    r.Cote = QStringLiteral("12,5");
    r.CoteComportement = QStringLiteral("B");
    r.Remarques = QStringLiteral("Très bien€");
    // Five 4-byte integers fill offsets 0 to 19. Each text is a length byte followed by fixed
    // room: 6 characters for the two grades (20 to 26, 27 to 33) and 100 for the remarks (34 to
    // 134). Byte 135 pads the record to 136. The length byte stands in its own literal because a
    // hex escape would swallow the digits after it.
    const QByteArray attendu = CarnetImage(136, {{0, CarnetHex("04030201")},
                                                 {4, CarnetHex("05")},
                                                 {8, CarnetHex("02")},
                                                 {12, CarnetHex("2c01")},
                                                 {16, CarnetHex("000001")},
                                                 {20, QByteArray("\x04"
                                                                 "12,5")},
                                                 {27, QByteArray("\x01"
                                                                 "B")},
                                                 {34, CarnetHex("0a5472e8732062696"
                                                                "56e80")}});
    // Comparing as hex makes a failure readable. The euro sign must come out as the single
    // Windows-1252 byte 80, which gives the ten-character remark a length byte of 0a.
    EXPECT_EQ(CodecCarnet::Encode(r).toHex(), attendu.toHex());
    TCoteCarnet lu;
    ASSERT_TRUE(CodecCarnet::Decode(attendu.constData(), lu));
    // Decoding the hand-made image, not the encoder's output, keeps an error shared by both
    // directions from cancelling itself out.
    EXPECT_EQ(lu, r);

    // Texts longer than their room are cut; the rest of the room stays zero.
    r.Cote = QStringLiteral("1234567");
    r.Remarques = QString(120, QLatin1Char('x'));
    // "1234567" has 7 characters for a room of 6, so the length byte becomes 6 and the last digit
    // is dropped. It must not spill into byte 27, the length byte of the next text.
    const QByteArray coupe = CodecCarnet::Encode(r);
    EXPECT_EQ(coupe.mid(20, 7), QByteArray("\x06"
                                           "123456"));
    EXPECT_EQ(static_cast<unsigned char>(coupe.at(34)), 100);
    EXPECT_EQ(coupe.mid(35, 100), QByteArray(100, 'x'));
    // The cut remark fills bytes 35 to 134, so byte 135 shows that nothing was written past its
    // room.
    EXPECT_EQ(coupe.at(135), '\0');
}

TEST(CodecCarnet, EleveBulletinAndMatiereRecordsMatchTheirByteImages)
{
    const TEleveCarnet eleve{1, 300, QStringLiteral("3G A"), 77, QStringLiteral("DUPONT Léa"), 12};
    // The class label has room for 20 characters (8 to 28) and the name for 40 (36 to 76). The
    // integers after them start at 32 and 80, the next multiples of 4, so the gaps must hold
    // zeros.
    const QByteArray imageEleve = CarnetImage(84, {{0, CarnetHex("01")},
                                                   {4, CarnetHex("2c01")},
                                                   {8, QByteArray("\x04"
                                                                  "3G A")},
                                                   {32, CarnetHex("4d")},
                                                   {36, CarnetHex("0a4455504f4e54204ce961")},
                                                   {80, CarnetHex("0c")}});
    EXPECT_EQ(CodecCarnet::Encode(eleve).toHex(), imageEleve.toHex());

    // 20 December 2024 is day 45646; 20.0 and 7.5 as singles; noon adds 0.5.
    const TBulletinCarnet periode{9, 2, QStringLiteral("Pâques"), true, 20.0f, 7.5f, 45646.5};
    // The label takes bytes 8 to 48 and the flag follows at 49. The two singles stand at 52 and
    // 56, and the 8-byte date at 60, which is not a multiple of 8: fields are aligned to 4 bytes
    // at most, and a layout with the compiler's usual 8-byte alignment would not match.
    const QByteArray imageBulletin = CarnetImage(68, {{0, CarnetHex("09")},
                                                      {4, CarnetHex("02")},
                                                      {8, CarnetHex("0650e271756573")},
                                                      {49, CarnetHex("01")},
                                                      {52, CarnetHex("0000a041")},
                                                      {56, CarnetHex("0000f040")},
                                                      {60, CarnetHex("00000000d049e640")}});
    EXPECT_EQ(CodecCarnet::Encode(periode).toHex(), imageBulletin.toHex());
    const TMatiereCarnet matiere{2, QStringLiteral("Mathématiques")};
    // "Mathématiques" has 13 characters, hence the length byte 0d. In Windows-1252 the é is the
    // one byte e9; in UTF-8 it would take two bytes and make the length 14.
    const QByteArray imageMatiere =
        CarnetImage(48, {{0, CarnetHex("02")}, {4, QByteArray("\x0dMath\xe9matiques")}});
    EXPECT_EQ(CodecCarnet::Encode(matiere).toHex(), imageMatiere.toHex());

    TEleveCarnet e;
    TBulletinCarnet b;
    TMatiereCarnet m;
    ASSERT_TRUE(CodecCarnet::Decode(imageEleve.constData(), e));
    // The array returned by Encode lives until the end of the whole statement, so the pointer into
    // it is still valid while Decode reads.
    ASSERT_TRUE(CodecCarnet::Decode(CodecCarnet::Encode(periode).constData(), b));
    ASSERT_TRUE(CodecCarnet::Decode(imageMatiere.constData(), m));
    EXPECT_EQ(e, eleve);
    EXPECT_EQ(b, periode);
    EXPECT_EQ(m, matiere);
    // Without behaviour grade the flag byte is 0; byte 50 is always 0.
    const QByteArray sansComportement = CodecCarnet::Encode(TBulletinCarnet{9, 3, {}, false, 20, 0, 0});
    EXPECT_EQ(sansComportement.at(49), '\0');
    EXPECT_EQ(sansComportement.at(50), '\0');
}

TEST(CodecCarnet, CharactersOutsideWindows1252AndBadLengthBytes)
{
    // One "?" per character, a pair of surrogates included.
    EXPECT_EQ(CodecCarnet::TexteLu(QStringLiteral("a\u0142b\U0001F600c"), 100), QStringLiteral("a?b?c"));
    // Both characters lie outside Latin-1 but have a place in Windows-1252, so they must come
    // through unchanged instead of as "?".
    EXPECT_EQ(CodecCarnet::TexteLu(QStringLiteral("\u0152uvre \u20AC"), 100),
              QStringLiteral("\u0152uvre \u20AC"));
    // The second argument is the room in characters, and TexteLu cuts there just as writing to a
    // record does. The reader tests below use it to work out what a stored text looks like in the
    // file.
    EXPECT_EQ(CodecCarnet::TexteLu(QStringLiteral("abcdefgh"), 6), QStringLiteral("abcdef"));

    const struct
    {
        const char *nom;
        int taille;
        int offset;
        // The first length that no longer fits, that is the field's room plus one: 7 for a grade
        // with 6 characters, 101 for the remarks.
        unsigned char longueur;
        // Each row binds its own record type, so that one loop can test Decode for all four kinds
        // of record.
        std::function<bool(const char *)> decode;
    } cas[] = {
        {"grade", 136, 20, 7,
         [](const char *o) {
             TCoteCarnet r;
             return CodecCarnet::Decode(o, r);
         }},
        {"behaviour", 136, 27, 7,
         [](const char *o) {
             TCoteCarnet r;
             return CodecCarnet::Decode(o, r);
         }},
        {"remarks", 136, 34, 101,
         [](const char *o) {
             TCoteCarnet r;
             return CodecCarnet::Decode(o, r);
         }},
        {"class", 84, 8, 21,
         [](const char *o) {
             TEleveCarnet r;
             return CodecCarnet::Decode(o, r);
         }},
        {"name", 84, 36, 41,
         [](const char *o) {
             TEleveCarnet r;
             return CodecCarnet::Decode(o, r);
         }},
        {"period", 68, 8, 41,
         [](const char *o) {
             TBulletinCarnet r;
             return CodecCarnet::Decode(o, r);
         }},
        {"subject", 48, 4, 41,
         [](const char *o) {
             TMatiereCarnet r;
             return CodecCarnet::Decode(o, r);
         }},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        // The record is zero apart from the field under test, so its other texts are empty and
        // valid and cannot cause the refusal.
        QByteArray b(c.taille, '\0');
        b.replace(c.offset + 1, c.longueur - 1, QByteArray(c.longueur - 1, 'a'));
        // A completely full field is the last valid case: for the grade, six letters at 21 to 26
        // with length 6 decode, and length 7 must then be refused.
        b[c.offset] = static_cast<char>(c.longueur - 1);
        EXPECT_TRUE(c.decode(b.constData()));
        b[c.offset] = static_cast<char>(c.longueur);
        EXPECT_FALSE(c.decode(b.constData()));
        // A NUL inside the text's length.
        b[c.offset] = 2;
        // With length 2 the text covers offset + 1 and offset + 2, so the zero lies inside it.
        // Zeros after the text's length are ordinary filler and are accepted, as the other fields
        // of this record show.
        b[c.offset + 2] = '\0';
        EXPECT_FALSE(c.decode(b.constData()));
        // Putting a letter back makes the same record valid again, which shows that the zero alone
        // caused the refusal.
        b[c.offset + 2] = 'b';
        EXPECT_TRUE(c.decode(b.constData()));
    }
}

// The school year bears the number of the calendar year it starts in: period 1 ends on 20 December
// 2024, and the clock below is fixed in February 2025.
constexpr int kAnneeCarnet = 2024;

// The fixture school with its report cards (period 2 open) and one teacher
// given the first two subjects of two secondary grids.
class CarnetNotes : public ::testing::Test
{
protected:
    // Members have their initial values before this body runs, so the temporary folder and the
    // program bytes are ready for use. Fatal assertions cannot be used in a constructor, which is
    // why the check on classes waits for SetUp.
    CarnetNotes()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 60, .year = kAnneeCarnet});
        TDatabase &db = *DataModule1->DBItm;
        // The report cards are added in one transaction, committed before a test starts. The tests
        // then read and change committed rows.
        db.StartTransaction();
        AddReportCards(school);
        db.Commit();
        // A fixed time within the school year keeps results from depending on the day the tests
        // run. The destructor must undo it, as the clock is shared by the whole process.
        Clock::SetFixed(TDateTime::EncodeDateTime(kAnneeCarnet + 1, 2, 10, 10, 0, 0));
        professeurId = school.teacherIds.at(0);
        sujets = {school.subjectIds.at(0), school.subjectIds.at(1)};
        // Takes the first two different class codes that have pupils present at the secondary
        // site. A code that occurs in several entries of the list counts once.
        for (const auto &c : school.classList)
            if (c.present > 0 && c.site == school.secondarySite && !classes.contains(c.classCode) &&
                classes.size() < 2)
                classes << c.classCode;
        // Two classes by two subjects give four updates. The condition names the class but not the
        // grid, so the teacher receives the subject in each grid of that class.
        for (const QString &classe : std::as_const(classes))
            for (int sujet : sujets)
                ExecSql(QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID = %1 WHERE ANNEESCOLAIRE = %2 AND "
                                       "CODEETUDE = '%3' AND MATIEREID = %4")
                            .arg(professeurId)
                            .arg(kAnneeCarnet)
                            .arg(classe)
                            .arg(sujet));
        QSettings().setValue(kReglagePupitrelle, programme.filePath(QStringLiteral("Pupitrelle.bin")));
        CarnetEcrire(programme.filePath(QStringLiteral("Pupitrelle.bin")), kProgramme);
    }
    ~CarnetNotes() override
    {
        // Settings outlive the test object. Left in place, the path would point into a folder that
        // is deleted with this fixture.
        QSettings().remove(kReglagePupitrelle);
        Clock::Reset();
    }

    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on two
    // classes without checking again.
    void SetUp() override { ASSERT_EQ(classes.size(), 2) << "the fixture lacks two secondary classes"; }

    TEcole &Ecole()
    {
        // Built at first use and then kept, so changes that a test makes to the year, such as
        // LectureSeule, hold until Relit.
        if (!ecole)
            ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeCarnet, QString(), false, TDateTime(),
                                             std::nullopt, false);
        return *ecole;
    }
    // A new year object: what the next window would read.
    void Relit()
    {
        // The teacher list was built on a pointer to the year, so it has to go first. Pointers
        // obtained earlier from either object must not be used after this call.
        profs.reset();
        ecole.reset();
    }
    TProfBulletin *Professeur()
    {
        // Loads the year as well when needed. The list owns the returned teacher, who is valid
        // until the next Relit; the result is null when the list is empty.
        if (!profs)
            profs = std::make_unique<TProfsBulletin>(&Ecole(), professeurId);
        return profs->Count() ? profs->GetItem(0) : nullptr;
    }

    static QVariant Valeur(const QString &sql, const QVariantList &valeurs)
    {
        // Gives the first column of the first row. Values are bound in the order of the question
        // marks. No row gives an invalid QVariant, which reads as 0 or as an empty text, while an
        // SQL error throws.
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.prepare(sql);
        for (const QVariant &v : valeurs)
            q.addBindValue(v);
        if (!q.exec())
            throw Exception(q.lastError().text());
        return q.next() ? q.value(0) : QVariant();
    }
    // A stored line's column, by card, period and class subject.
    static QString Ligne(const QString &colonne, int bulletin, int periode, int matiereClasse)
    {
        // A column name cannot be bound, so it is put into the text of the query. MATIEREID in
        // this table holds the class subject, the MATIERESCLASSEID of MATIERES_CLASSES, and not
        // the subject number of MATIERES.
        return Valeur(QStringLiteral("SELECT %1 FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = ? AND "
                                     "PERIODE_NUM = ? AND MATIEREID = ?")
                          .arg(colonne),
                      {bulletin, periode, matiereClasse})
            .toString();
    }
    // Every stored line as text, to show that nothing changed.
    static QString Empreinte()
    {
        // Sorting by card, period and class subject makes equal contents give equal texts,
        // whatever order the database returns. DATE_MODIF is included so that a changed date also
        // counts as a change.
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.exec(
            QStringLiteral("SELECT BULLETINID, PERIODE_NUM, MATIEREID, COTE, COTE_COMPORTEMENT, REMARQUE1, "
                           "REMARQUE2, DATE_MODIF FROM BULLETIN_ELEVE_MATIERE ORDER BY 1, 2, 3"));
        QString s;
        while (q.next())
            for (int i = 0; i < 8; ++i)
                s += q.value(i).toString() + QLatin1Char('|');
        return s;
    }
    // Sets a line's remarks through the card, as the grid would.
    void PoseRemarques(int eleveId, int periode, int matiereClasse, const QString &remarques)
    {
        // Works on the year now loaded and expects the card to have the given period. A failed
        // assertion leaves this helper only. Callers follow with Relit, so that the code under
        // test reads the new remark from the database.
        TEleve *eleve = Ecole().GetEleveById(eleveId);
        ASSERT_NE(eleve, nullptr);
        TBulletinEleveMatieres *lignes =
            eleve->GetBulletin()->GetPeriodes()->FindPeriode(periode)->GetMatieres();
        TBulletinEleveMatiere *ligne = lignes->GetByMatiereClasseId(matiereClasse);
        ASSERT_NE(ligne, nullptr);
        ligne->SetRemarques(remarques);
        // Setting the text changes the object alone; the line is handed to the list and Save then
        // writes it. The pupil's cards are released afterwards.
        lignes->Add(ligne);
        lignes->Save();
        eleve->ReleaseBulletins();
    }
    // The gradebook written into `dossier` and its "Cote.txt" records.
    QList<TCoteCarnet> Ecrit(const QTemporaryDir &dossier)
    {
        // The records come back through the file, not from memory, so their texts are already cut
        // to their room and limited to the code page. EXPECT is used because a fatal assertion
        // cannot stand in a function that returns a value.
        TCarnetNotes carnet;
        EXPECT_EQ(CreeCarnetNotes(Professeur(), dossier.path(), {}, &carnet), QString());
        QList<TCoteCarnet> cotes;
        EXPECT_EQ(ReadGradebook(dossier.path(), cotes), QString());
        return cotes;
    }
    static void EcritCotes(const QTemporaryDir &dossier, const QList<TCoteCarnet> &cotes)
    {
        // Replaces the grade file alone; the other files of the gradebook stay as they were
        // written.
        QByteArray b;
        for (const TCoteCarnet &r : cotes)
            b += CodecCarnet::Encode(r);
        CarnetEcrire(FichierCarnet(dossier.path(), kFichierCotes), b);
    }

    // The length is given because the bytes contain a zero, at which a plain literal would end: 4
    // bytes up to and including the zero, then 18 of text, make 22. The zero also shows that the
    // program is copied as binary.
    const QByteArray kProgramme = QByteArray("MZ\x90\0 programme factice", 22);
    // Members are destroyed in reverse order, so the teacher list goes before the year it points
    // to, and both go before the data module. Keep env above ecole and profs.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    int professeurId = 0;
    QList<int> sujets;
    QStringList classes;
    QTemporaryDir programme;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TProfsBulletin> profs;
};

TEST_F(CarnetNotes, TheTeachersGradebookFileByFile)
{
    // One remark longer than the record's room, one with a character the code
    // page lacks.
    QList<TNoeudCarnet> noeuds = NoeudsArbreCarnet(*Professeur());
    ASSERT_GE(noeuds.size(), 4);
    const int premier = noeuds.first().Eleve->ELEVE_ID;
    // Finds the class subject for this pupil through the class and grid of enrolment, since a
    // subject has a separate MATIERESCLASSEID for each class and grid.
    const int premierCours =
        Valeur(QStringLiteral("SELECT MIN(mc.MATIERESCLASSEID) FROM MATIERES_CLASSES mc JOIN "
                              "ETUDES e ON e.CLASSE_CODE = mc.CODEETUDE AND e.GRILLE_CODE = "
                              "mc.CODEGRILLE AND e.ANNEE_SCOLAIRE = mc.ANNEESCOLAIRE WHERE "
                              "e.ELEVE_ID = ? AND mc.ANNEESCOLAIRE = ? AND mc.MATIEREID = ?"),
               {premier, kAnneeCarnet, sujets.at(0)})
            .toInt();
    PoseRemarques(premier, 1, premierCours, QString(150, QLatin1Char('r')));
    PoseRemarques(premier, 2, premierCours, QStringLiteral("Bien \u0142 fini"));
    Relit();
    // Nodes carry pointers to pupils, classes and subjects of the loaded year, so the list made
    // before Relit cannot be used any more.
    noeuds = NoeudsArbreCarnet(*Professeur());

    QTemporaryDir dossier;
    TCarnetNotes carnet;
    QList<int> positions;
    ASSERT_EQ(CreeCarnetNotes(
                  Professeur(), dossier.path(),
                  [&positions](int position, int, const QString &) { positions << position; }, &carnet),
              QString());
    EXPECT_EQ(CarnetLire(dossier.filePath(kFichierPupitrelle)), kProgramme);

    // "Matiere.txt": the two subjects numbered from 1.
    QByteArray matieres;
    // The number written is the position in the teacher's list, 1 or 2, not the database key. The
    // pupil records refer to their subject by this same number.
    for (int i = 0; i < 2; ++i)
        matieres += CodecCarnet::Encode(TMatiereCarnet{
            i + 1,
            Valeur(QStringLiteral("SELECT LIBELLE_OFFICIEL FROM MATIERES WHERE MATIEREID = ?"), {sujets[i]})
                .toString()});
    EXPECT_EQ(CarnetLire(dossier.filePath(kFichierMatieres)), matieres);

    // "eleve.txt" and "Cote.txt", node by node, from the stored rows.
    QByteArray eleves;
    QByteArray cotes;
    QList<int> definitions;
    int numero = 0;
    const TMatiere *sujet = nullptr;
    for (const TNoeudCarnet &n : noeuds) {
        // A new number starts when the subject pointer changes, which counts correctly only if the
        // pupils of a subject stand together. The tree-order check further down makes sure of
        // that.
        if (n.Matiere != sujet) {
            sujet = n.Matiere;
            ++numero;
        }
        const int eleveId = n.Eleve->ELEVE_ID;
        QSqlQuery c(DataModule1->DBItm->Connection());
        // Goes from the pupil's card to its class definition, from there to the class subjects,
        // and joins the stored lines by l.MATIEREID = mc.MATIERESCLASSEID. Sorting by period gives
        // the order in which the file holds a node's records.
        c.prepare(
            QStringLiteral("SELECT b.BULLETINID, b.BULLETINCLASSEID, mc.MATIERESCLASSEID, mc.MATIEREID, "
                           "l.PERIODE_NUM, l.COTE, l.COTE_COMPORTEMENT, l.REMARQUE1 FROM BULLETIN_ELEVE b "
                           "JOIN BULLETIN_CLASSE d ON d.BULLETINCLASSEID = b.BULLETINCLASSEID JOIN "
                           "MATIERES_CLASSES mc ON mc.CODEETUDE = d.CODEETUDE AND mc.CODEGRILLE = "
                           "d.CODEGRILLE AND mc.ANNEESCOLAIRE = d.ANNEESCOLAIRE JOIN BULLETIN_ELEVE_MATIERE "
                           "l ON l.BULLETINID = b.BULLETINID AND l.MATIEREID = mc.MATIERESCLASSEID WHERE "
                           "b.ELEVEID = ? AND b.ANNEESCOLAIRE = ? AND mc.MATIEREID = ? ORDER BY "
                           "l.PERIODE_NUM"));
        c.addBindValue(eleveId);
        c.addBindValue(kAnneeCarnet);
        c.addBindValue(sujets.at(numero - 1));
        ASSERT_TRUE(c.exec()) << c.lastError().text().toStdString();
        int definition = 0;
        int derniere = 0;
        int periodes = 0;
        while (c.next()) {
            // The card definition and the subject are the same on each row of one pupil and
            // subject, so keeping the last values read is enough for the pupil record written
            // after the loop.
            definition = c.value(1).toInt();
            derniere = c.value(3).toInt();
            ++periodes;
            cotes += CodecCarnet::Encode(TCoteCarnet{eleveId, c.value(0).toInt(), c.value(4).toInt(),
                                                     derniere, c.value(2).toInt(), c.value(5).toString(),
                                                     c.value(6).toString(), c.value(7).toString()});
        }
        // Every pupil needs a line for each of the three periods. The expected total of three
        // records per node, checked below, rests on this.
        EXPECT_EQ(periodes, 3) << eleveId;
        // Definitions are kept once each, in the order first met, because "Bulletin.txt" must list
        // them in that order.
        if (!definitions.contains(definition))
            definitions << definition;
        // The name is the family name in capitals, a space and the first name as stored. A pupil
        // who follows both subjects gets two records that differ in subject number and subject
        // key.
        eleves += CodecCarnet::Encode(TEleveCarnet{
            numero, derniere, LibelleCourtClasse(*n.Eleve->Classe), eleveId,
            Valeur(QStringLiteral("SELECT NOM FROM ELEVES WHERE ELEVE_ID = ?"), {eleveId})
                    .toString()
                    .toUpper() +
                QLatin1Char(' ') +
                Valeur(QStringLiteral("SELECT PRENOM FROM ELEVES WHERE ELEVE_ID = ?"), {eleveId}).toString(),
            definition});
    }
    EXPECT_EQ(numero, 2);
    // Tree order: each subject's pupils together, by class label then name;
    // a pupil listed under both subjects has a record under each.
    QSet<const TMatiere *> sujetsVus;
    // Compares neighbours. When the subject changes, the one just left is noted, and meeting it
    // again later would mean that its pupils are split into two groups. Labels are compared within
    // one subject only, since the class order starts afresh with the next.
    for (int i = 1; i < noeuds.size(); ++i) {
        const TNoeudCarnet &a = noeuds[i - 1];
        const TNoeudCarnet &b = noeuds[i];
        if (a.Matiere != b.Matiere) {
            EXPECT_FALSE(sujetsVus.contains(b.Matiere));
            sujetsVus.insert(a.Matiere);
            continue;
        }
        EXPECT_LE(QString::compare(a.Classe->GetLibelle(), b.Classe->GetLibelle(), Qt::CaseInsensitive), 0);
    }
    EXPECT_EQ(std::count_if(noeuds.cbegin(), noeuds.cend(),
                            [premier](const TNoeudCarnet &n) { return n.Eleve->ELEVE_ID == premier; }),
              2);
    EXPECT_EQ(CarnetLire(dossier.filePath(kFichierEleves)), eleves);
    EXPECT_EQ(CarnetLire(dossier.filePath(kFichierCotes)), cotes);
    EXPECT_EQ(carnet.Cotes.size(), noeuds.size() * 3);
    // No node lacked its stored line, which agrees with the count of three records per node above.
    EXPECT_EQ(carnet.LignesAbsentes, 0);

    // The long remark is cut to 100 characters, the foreign character is "?".
    const TCoteCarnet &longue = carnet.Cotes.at(0);
    ASSERT_EQ(longue.EleveId, premier);
    QList<TCoteCarnet> relues;
    // Read from disk, record 0 is the first pupil's period 1 and record 1 the same pupil's period
    // 2, the two lines whose remarks were set at the start.
    ASSERT_EQ(ReadGradebook(dossier.path(), relues), QString());
    EXPECT_EQ(relues.at(0).Remarques, QString(100, QLatin1Char('r')));
    EXPECT_EQ(relues.at(1).Remarques, QStringLiteral("Bien ? fini"));

    // "Bulletin.txt": each definition met, its three periods in order.
    QByteArray bulletins;
    // The two classes have separate card definitions, and each contributes its periods to the file
    // once, however many pupils use it.
    ASSERT_EQ(definitions.size(), 2);
    for (int definition : std::as_const(definitions)) {
        QSqlQuery p(DataModule1->DBItm->Connection());
        p.prepare(
            QStringLiteral("SELECT PERIODENUM, LIBELLE, TYPE_COTE_COMPORT, COTE_TOTAL, COTE_COMPOR, DATE_FIN "
                           "FROM BULLETIN_CLASSE_PERIODE WHERE BULLETINCLASSEID = ? ORDER BY PERIODENUM"));
        p.addBindValue(definition);
        ASSERT_TRUE(p.exec());
        while (p.next())
            bulletins += CodecCarnet::Encode(TBulletinCarnet{
                definition, p.value(0).toInt(), p.value(1).toString(), p.value(2).toInt() != 0,
                p.value(3).toFloat(), p.value(4).toFloat(), CarnetDateLue(p.value(5))});
    }
    EXPECT_EQ(CarnetLire(dossier.filePath(kFichierBulletins)), bulletins);
    // The first period ends on 20 December of the school year.
    TBulletinCarnet noel;
    // Decode reads one record from the start of the buffer, so this takes the first period of the
    // first definition although more records follow.
    ASSERT_TRUE(CodecCarnet::Decode(bulletins.constData(), noel));
    EXPECT_EQ(noel.DateFin, TDateTime::FromDate(QDate(kAnneeCarnet, 12, 20)).Value());
    EXPECT_EQ(noel.Libelle, QStringLiteral("Noël"));

    // Progress moves forward through the tree's nodes.
    ASSERT_EQ(positions.size(), noeuds.size());
    EXPECT_TRUE(std::is_sorted(positions.cbegin(), positions.cend()));
    EXPECT_GE(positions.first(), 2); // after the subject and class nodes

    // The same data gives the same bytes.
    QTemporaryDir autre;
    // Written to another folder without the optional callback and result object, which must not
    // influence the files.
    ASSERT_EQ(CreeCarnetNotes(Professeur(), autre.path()), QString());
    for (const QString &f : {kFichierCotes, kFichierEleves, kFichierBulletins, kFichierMatieres})
        EXPECT_EQ(CarnetLire(autre.filePath(f)), CarnetLire(dossier.filePath(f))) << f.toStdString();
}

TEST_F(CarnetNotes, RoundTripWriteEditRead)
{
    QTemporaryDir dossier;
    QList<TCoteCarnet> cotes = Ecrit(dossier);
    ASSERT_GE(cotes.size(), 6);
    // Three records of the open period 2 edited, each in one field, and one
    // of the closed period 1.
    QList<int> ouvertes;
    // Picks the first three records of period 2 and the first of period 1. They are kept as
    // indexes so that the same places can be looked up in the second gradebook.
    int fermee = -1;
    for (int i = 0; i < cotes.size(); ++i) {
        if (cotes[i].PeriodeNum == 2 && ouvertes.size() < 3)
            ouvertes << i;
        if (cotes[i].PeriodeNum == 1 && fermee < 0)
            fermee = i;
    }
    ASSERT_EQ(ouvertes.size(), 3);
    cotes[ouvertes[0]].Cote = QStringLiteral("15,5");
    cotes[ouvertes[1]].CoteComportement = QStringLiteral("7");
    cotes[ouvertes[2]].Remarques = QStringLiteral("Progrès nets en géométrie");
    // Read from the database before the edit, so that the check below compares with the stored
    // grade and not with the "3" put into the file.
    const QString avantFermee =
        Ligne(QStringLiteral("COTE"), cotes[fermee].BulletinId, 1, cotes[fermee].MatiereClasseId);
    cotes[fermee].Cote = QStringLiteral("3");
    EcritCotes(dossier, cotes);

    Relit();
    const TRecuperationCarnet r = RecupereCarnetNotes(Ecole(), dossier.path());
    EXPECT_EQ(r.Erreur, QString());
    EXPECT_EQ(r.Lus, cotes.size());
    // The "3" in closed period 1 is not applied and not reported as refused either. It belongs to
    // the ignored records, and the sum two lines below still accounts for every record.
    EXPECT_EQ(r.Appliques, 3);
    EXPECT_TRUE(r.Refuses.isEmpty());
    EXPECT_EQ(r.Appliques + r.Inchanges + r.Ignores, r.Lus);

    const TCoteCarnet &a = cotes[ouvertes[0]];
    const TCoteCarnet &b = cotes[ouvertes[1]];
    const TCoteCarnet &c = cotes[ouvertes[2]];
    // The changed grade, behaviour grade and remark each land in their own column: COTE,
    // COTE_COMPORTEMENT and REMARQUE1.
    EXPECT_EQ(Ligne(QStringLiteral("COTE"), a.BulletinId, 2, a.MatiereClasseId), QStringLiteral("15,5"));
    EXPECT_EQ(Ligne(QStringLiteral("COTE_COMPORTEMENT"), b.BulletinId, 2, b.MatiereClasseId),
              QStringLiteral("7"));
    EXPECT_EQ(Ligne(QStringLiteral("REMARQUE1"), c.BulletinId, 2, c.MatiereClasseId),
              QStringLiteral("Progrès nets en géométrie"));
    // Only the changed field: the others of those lines are as they were.
    EXPECT_EQ(Ligne(QStringLiteral("COTE"), b.BulletinId, 2, b.MatiereClasseId), b.Cote);
    EXPECT_EQ(Ligne(QStringLiteral("COTE"), c.BulletinId, 2, c.MatiereClasseId), c.Cote);
    EXPECT_EQ(Ligne(QStringLiteral("COTE"), cotes[fermee].BulletinId, 1, cotes[fermee].MatiereClasseId),
              avantFermee);

    // Written again, the gradebook shows the stored changes; read again, it
    // changes nothing.
    Relit();
    QTemporaryDir ensuite;
    // The indexes from the first gradebook still hold, since records are ordered by subject,
    // class, pupil and period, and none of these was edited.
    const QList<TCoteCarnet> apres = Ecrit(ensuite);
    EXPECT_EQ(apres[ouvertes[0]].Cote, QStringLiteral("15,5"));
    EXPECT_EQ(apres[ouvertes[2]].Remarques, c.Remarques);
    const QString empreinte = Empreinte();
    Relit();
    const TRecuperationCarnet encore = RecupereCarnetNotes(Ecole(), ensuite.path());
    EXPECT_EQ(encore.Appliques, 0);
    // A gradebook brought back without edits must leave every line as it was, the modification
    // date included.
    EXPECT_EQ(Empreinte(), empreinte);
}

TEST_F(CarnetNotes, ReaderCases)
{
    QTemporaryDir dossier;
    const QList<TCoteCarnet> cotes = Ecrit(dossier);
    // Two records of the open period on two subjects of one card.
    int ouverte = -1;
    // The second record is the first one of period 2 whose card differs from that of the first, so
    // the two lie on different cards. The last part of the test needs this to show that a refusal
    // on one card does not hold back the other.
    int voisine = -1;
    for (int i = 0; i < cotes.size(); ++i)
        if (cotes[i].PeriodeNum == 2) {
            if (ouverte < 0)
                ouverte = i;
            else if (voisine < 0 && cotes[i].BulletinId != cotes[ouverte].BulletinId)
                voisine = i;
        }
    ASSERT_GE(ouverte, 0);
    ASSERT_GE(voisine, 0);
    const TCoteCarnet base = cotes[ouverte];
    // Another class subject of the same card, not in the record.
    const int autreCours = Valeur(QStringLiteral("SELECT MIN(MATIEREID) FROM BULLETIN_ELEVE_MATIERE WHERE "
                                                 "BULLETINID = ? AND PERIODE_NUM = 2 AND MATIEREID <> ?"),
                                  {base.BulletinId, base.MatiereClasseId})
                               .toInt();
    // 119 characters, of which the file can carry the first 100. The rest exists in the database
    // alone and would be lost if the cut text were written back.
    const QString longue = QString(100, QLatin1Char('a')) + QStringLiteral(" et la suite gardée");

    struct Cas
    {
        const char *nom;
        // Changes a record that otherwise agrees with the stored line, so the outcome depends on
        // this edit and on the case's preparation.
        std::function<void(TCoteCarnet &)> edite;
        std::function<void()> prepare; // before the year is read
        QString coteAttendue;          // the stored COTE afterwards; empty: as before
        // Each case applies a single record, so exactly one of the four counts is 1.
        int appliques, inchanges, ignores, refuses;
    };
    const Cas cas[] = {
        {"changed grade",
         [](TCoteCarnet &r) { r.Cote = QStringLiteral("11"); },
         {},
         QStringLiteral("11"),
         1,
         0,
         0,
         0},
        {"unchanged texts", [](TCoteCarnet &) {}, {}, {}, 0, 1, 0, 0},
        {"no open period",
         [](TCoteCarnet &r) { r.Cote = QStringLiteral("11"); },
         [] { ExecSql(QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '0'")); },
         {},
         0,
         0,
         1,
         0},
        {"other period",
         [](TCoteCarnet &r) {
             // Period 3 is closed in this fixture. The changed grade makes sure that the record is
             // ignored because of its period and not because it brings nothing new.
             r.PeriodeNum = 3;
             r.Cote = QStringLiteral("11");
         },
         {},
         {},
         0,
         0,
         1,
         0},
        {"stale card",
         [](TCoteCarnet &r) {
             // Moves the card number away from the pupil's card, as in a gradebook written for a
             // card that is no longer the pupil's. The pupil exists, yet nothing may be written.
             r.BulletinId += 100000;
             r.Cote = QStringLiteral("11");
         },
         {},
         {},
         0,
         0,
         1,
         0},
        {"foreign line",
         [autreCours](TCoteCarnet &r) {
             // Only the class subject changes; MatiereId remains that of the first line. A record
             // whose two subject keys do not belong together is ignored, even though the line it
             // names exists.
             r.MatiereClasseId = autreCours;
             r.Cote = QStringLiteral("11");
         },
         {},
         {},
         0,
         0,
         1,
         0},
        {"unknown pupil",
         [](TCoteCarnet &r) {
             r.EleveId = 99999999;
             r.Cote = QStringLiteral("11");
         },
         {},
         {},
         0,
         0,
         1,
         0},
        {"long remark kept",
         [longue](TCoteCarnet &r) { r.Remarques = longue.left(100); },
         [this, base, longue] {
             // Stores the 119 characters, then the record brings the first 100. Because the reader
             // compares with the stored text as the file would show it, this counts as unchanged
             // and the ending stays. The remark remains in place for the cases that follow.
             PoseRemarques(base.EleveId, 2, base.MatiereClasseId, longue);
             Relit();
         },
         {},
         0,
         1,
         0,
         0},
        {"refused value", [](TCoteCarnet &r) { r.Cote = QStringLiteral("XQ"); }, {}, {}, 0, 0, 0, 1},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        if (c.prepare)
            c.prepare();
        // The year is loaded again after the preparation, so that closed periods and new remarks
        // are seen by the reader.
        Relit();
        const QString avant = Empreinte();
        const QString remarquesAvant =
            Ligne(QStringLiteral("REMARQUE1"), base.BulletinId, 2, base.MatiereClasseId);
        TCoteCarnet r = base;
        // The remark is taken from the database for every case, since a preparation may have
        // changed it. With the remark in base, a case meant to change nothing else would also
        // change the remark.
        r.Remarques = CodecCarnet::TexteLu(
            Ligne(QStringLiteral("REMARQUE1"), base.BulletinId, 2, base.MatiereClasseId), 100);
        c.edite(r);
        const TRecuperationCarnet res = AppliqueCotesCarnet(Ecole(), {r});
        EXPECT_EQ(res.Erreur, QString());
        EXPECT_EQ(res.Appliques, c.appliques);
        EXPECT_EQ(res.Inchanges, c.inchanges);
        EXPECT_EQ(res.Ignores, c.ignores);
        EXPECT_EQ(res.Refuses.size(), c.refuses);
        // An empty expectation means that no line at all may differ, a stronger check than looking
        // at this one grade.
        if (c.coteAttendue.isEmpty()) {
            EXPECT_EQ(Empreinte(), avant);
        } else {
            EXPECT_EQ(Ligne(QStringLiteral("COTE"), base.BulletinId, 2, base.MatiereClasseId),
                      c.coteAttendue);
            EXPECT_EQ(Ligne(QStringLiteral("REMARQUE1"), base.BulletinId, 2, base.MatiereClasseId),
                      remarquesAvant);
            // Back as the file had it, for the next case.
            TCoteCarnet retour = base;
            retour.Remarques = r.Remarques;
            Relit();
            // Going back from "11" to the first grade is itself one applied change. Without it the
            // next case, "unchanged texts", would find a difference.
            EXPECT_EQ(AppliqueCotesCarnet(Ecole(), {retour}).Appliques, 1);
        }
        // Opens period 2 alone again, because the "no open period" case has closed all of them.
        ExecSql(
            QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = CASE WHEN PERIODENUM = 2 THEN '1' "
                           "ELSE '0' END"));
    }
    // The long remark stayed whole.
    EXPECT_EQ(Ligne(QStringLiteral("REMARQUE1"), base.BulletinId, 2, base.MatiereClasseId), longue);

    // A refused value skips its record only, and is listed with the pupil.
    Relit();
    TCoteCarnet refuse = base;
    refuse.Cote = QStringLiteral("XQ");
    // The stored remark is the long one by now, so the record carries its first 100 characters and
    // differs from the line by the refused grade alone.
    refuse.Remarques = longue.left(100);
    TCoteCarnet bon = cotes[voisine];
    bon.Cote = QStringLiteral("9");
    const TRecuperationCarnet res = AppliqueCotesCarnet(Ecole(), {refuse, bon});
    EXPECT_EQ(res.Appliques, 1);
    ASSERT_EQ(res.Refuses.size(), 1);
    TEleve *eleve = Ecole().GetEleveById(base.EleveId);
    // The entry starts with the pupil's name, so that the user can see whose grade was not taken.
    // The summary must repeat it.
    EXPECT_TRUE(res.Refuses.at(0).startsWith(eleve->GetNomMajuscule())) << res.Refuses.at(0).toStdString();
    EXPECT_TRUE(res.Bilan().contains(res.Refuses.at(0)));
    EXPECT_EQ(Ligne(QStringLiteral("COTE"), bon.BulletinId, 2, bon.MatiereClasseId), QStringLiteral("9"));
    EXPECT_EQ(Ligne(QStringLiteral("COTE"), base.BulletinId, 2, base.MatiereClasseId), base.Cote);
}

// Seeded random files: refused exactly when a length byte is above its room
// or the size is off; what is read goes through the reader without harm,
// every record accounted for.
TEST_F(CarnetNotes, RandomFilesAreRefusedOrReadSafely)
{
    // A fixed seed makes every run produce the same files, so a failing attempt can be repeated by
    // its number.
    QRandomGenerator hasard(81);
    QTemporaryDir dossier;
    QList<TCoteCarnet> vraies = Ecrit(dossier);
    ASSERT_FALSE(vraies.isEmpty());
    for (int essai = 0; essai < 150; ++essai) {
        SCOPED_TRACE(std::to_string(essai));
        const int nombre = static_cast<int>(hasard.bounded(6));
        // From 0 to 5 records. Every tenth attempt gets one extra byte, so its size is no multiple
        // of the record size and the file must be refused. Zero records give an empty file, which
        // is valid.
        QByteArray octets(nombre * kTailleCoteCarnet + (essai % 10 == 0 ? 1 : 0), '\0');
        bool valide = essai % 10 != 0;
        for (int n = 0; n < nombre; ++n) {
            char *o = octets.data() + n * kTailleCoteCarnet;
            for (int i = 0; i < kTailleCoteCarnet; ++i)
                o[i] = static_cast<char>(hasard.bounded(256));
            // Mostly real pupils, cards and lines, so that records get far.
            if (hasard.bounded(4) != 0) {
                const TCoteCarnet &v = vraies.at(static_cast<int>(hasard.bounded(vraies.size())));
                // The first 20 bytes are the five integer keys. Three records out of four take
                // them from a real line, and a third of those have bytes 8 to 11, the period, set
                // to the open period 2. Purely random keys would hardly ever reach a stored line.
                QByteArray tete = CodecCarnet::Encode(v).left(20);
                if (hasard.bounded(3) == 0)
                    tete.replace(8, 4, QByteArray("\x02\0\0\0", 4));
                std::memcpy(o, tete.constData(), 20);
            }
            for (const auto &[offset, room] : {std::pair{20, 6}, std::pair{27, 6}, std::pair{34, 100}}) {
                // Seven times out of eight the length is drawn within the room, 0 to 6 or 0 to
                // 100. Otherwise the random byte stays, which for a grade is usually too large.
                if (hasard.bounded(8) != 0)
                    o[offset] = static_cast<char>(hasard.bounded(room + 1));
                const int longueur = static_cast<unsigned char>(o[offset]);
                // States the decoder's rule a second time: the length fits the room and no zero
                // lies within it. The order matters, as memchr runs only once the length is known
                // to fit and so stays inside the record.
                if (longueur > room || std::memchr(o + offset + 1, 0, static_cast<std::size_t>(longueur)))
                    valide = false;
            }
        }
        CarnetEcrire(FichierCarnet(dossier.path(), kFichierCotes), octets);
        QList<TCoteCarnet> lues;
        const QString erreur = ReadGradebook(dossier.path(), lues);
        EXPECT_EQ(erreur.isEmpty(), valide) << erreur.toStdString();
        if (!valide) {
            // One bad record spoils the file: the list stays empty, even if the records before it
            // were well formed.
            EXPECT_TRUE(lues.isEmpty());
            continue;
        }
        ASSERT_EQ(lues.size(), nombre);
        for (const TCoteCarnet &r : std::as_const(lues))
            EXPECT_TRUE(r.Cote.size() <= 6 && r.CoteComportement.size() <= 6 && r.Remarques.size() <= 100);
        // The year is not loaded again between attempts, so accepted changes pile up on the same
        // objects. Whatever the bytes hold, each record must end in one of the four counts.
        const TRecuperationCarnet res = AppliqueCotesCarnet(Ecole(), lues);
        EXPECT_EQ(res.Erreur, QString());
        EXPECT_EQ(res.Appliques + res.Inchanges + res.Ignores + res.Refuses.size(), res.Lus);
    }
}

TEST_F(CarnetNotes, ADatabaseErrorAppliesNothing)
{
    QTemporaryDir dossier;
    QList<TCoteCarnet> cotes = Ecrit(dossier);
    QList<TCoteCarnet> ouvertes;
    // Records of one pupil stand together, so comparing with the last one kept is enough to take
    // two different pupils. The first change alone would succeed.
    for (const TCoteCarnet &r : std::as_const(cotes))
        if (r.PeriodeNum == 2 && (ouvertes.isEmpty() || ouvertes.last().EleveId != r.EleveId))
            ouvertes << r;
    ASSERT_GE(ouvertes.size(), 2);
    ouvertes.resize(2);
    ouvertes[0].Cote = QStringLiteral("11");
    ouvertes[1].Cote = QStringLiteral("17");
    // The server refuses the second pupil's line.
    const auto ExecSql = [](const QString &sql) {
        QSqlQuery q(DataModule1->DBItm->Connection());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    };
    // PostgreSQL needs a function for its trigger, while SQLite takes the body directly. Both let
    // the "11" through and stop the statement that writes "17".
    if (DataModule1->DBItm->Connection().driverName() == QLatin1String("QPSQL")) {
        ExecSql(QStringLiteral(
            "CREATE FUNCTION carnet_refus() RETURNS trigger AS $$ BEGIN IF NEW.COTE = '17' THEN "
            "RAISE EXCEPTION 'refus'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
        ExecSql(
            QStringLiteral("CREATE TRIGGER carnet_refus BEFORE UPDATE ON BULLETIN_ELEVE_MATIERE FOR EACH ROW "
                           "EXECUTE FUNCTION carnet_refus()"));
    } else {
        // ABORT undoes the failing statement alone and leaves the earlier ones of the transaction
        // in place, so the first pupil's "11" disappears only if the reader itself rolls back.
        ExecSql(QStringLiteral("CREATE TRIGGER carnet_refus BEFORE UPDATE ON BULLETIN_ELEVE_MATIERE WHEN "
                               "NEW.COTE = '17' BEGIN SELECT RAISE(ABORT, 'refus'); END"));
    }
    const QString avant = Empreinte();
    Relit();
    const TRecuperationCarnet r = AppliqueCotesCarnet(Ecole(), ouvertes);
    EXPECT_TRUE(r.Erreur.startsWith(QStringLiteral("Les notes n'ont pas pu être enregistrées")))
        << r.Erreur.toStdString();
    // The count goes back to zero with the rows: the first record had been accepted but was not
    // kept.
    EXPECT_EQ(r.Appliques, 0);
    EXPECT_EQ(Empreinte(), avant);
    // What the year shows next is what is stored.
    TEleve *eleve = Ecole().GetEleveById(ouvertes[0].EleveId);
    QString cote;
    eleve->GetBulletin()
        ->GetPeriodes()
        ->FindPeriode(2)
        ->GetMatieres()
        ->GetByMatiereClasseId(ouvertes[0].MatiereClasseId)
        ->GetCoteFormatee(cote);
    EXPECT_NE(cote, QStringLiteral("11"));
}

TEST_F(CarnetNotes, BadInputGetsAFrenchMessageAndLosesNothing)
{
    QTemporaryDir dossier;
    // Files of an earlier gradebook stay as they were.
    CarnetEcrire(dossier.filePath(kFichierCotes), "ancien");
    // The old grade file keeps its content and no other file of a new gradebook appears. This
    // shows that the checks come before the first write, not halfway through.
    const auto intact = [&dossier] {
        EXPECT_EQ(CarnetLire(dossier.filePath(kFichierCotes)), QByteArray("ancien"));
        EXPECT_FALSE(QFile::exists(dossier.filePath(kFichierEleves)));
        EXPECT_FALSE(QFile::exists(dossier.filePath(kFichierPupitrelle)));
    };

    EXPECT_EQ(CreeCarnetNotes(nullptr, dossier.path()),
              QStringLiteral("Veuillez choisir un professeur dans la liste."));
    EXPECT_EQ(CreeCarnetNotes(Professeur(), QStringLiteral("  ")),
              QStringLiteral("Veuillez choisir une destination."));
    const QString absent = dossier.filePath(QStringLiteral("absent"));
    EXPECT_TRUE(CreeCarnetNotes(Professeur(), absent).contains(QStringLiteral("n'existe pas")));
    // A destination that does not exist is reported, not created.
    EXPECT_FALSE(QFile::exists(absent));
    intact();

    // Two different failures: a setting that names a missing file, then no setting at all, where
    // the message names the place in which the program is looked for by default.
    QSettings().setValue(kReglagePupitrelle, programme.filePath(QStringLiteral("manque.exe")));
    EXPECT_TRUE(CreeCarnetNotes(Professeur(), dossier.path()).contains(QStringLiteral("introuvable")));
    QSettings().remove(kReglagePupitrelle);
    EXPECT_TRUE(
        CreeCarnetNotes(Professeur(), dossier.path()).contains(QStringLiteral("Deploiement/Pupitrelle")));
    intact();
    // Put back because Ecrit, used at the end of this test, needs a program to copy.
    QSettings().setValue(kReglagePupitrelle, programme.filePath(QStringLiteral("Pupitrelle.bin")));

    // A folder that is a file: nothing is written.
    const QString fichier = dossier.filePath(QStringLiteral("pas-un-dossier"));
    CarnetEcrire(fichier, "x");
    // WriteGradebook reports the failure through its returned text, as CreeCarnetNotes does, and
    // leaves the file that stands in the folder's place untouched.
    EXPECT_FALSE(WriteGradebook(fichier, {}, "p").isEmpty());
    EXPECT_EQ(CarnetLire(fichier), QByteArray("x"));

    // The reader: no source, no file, malformed files; nothing stored changes.
    const QString avant = Empreinte();
    EXPECT_EQ(RecupereCarnetNotes(Ecole(), QString()).Erreur, QStringLiteral("Veuillez choisir une source."));
    QTemporaryDir vide;
    EXPECT_TRUE(RecupereCarnetNotes(Ecole(), vide.path()).Erreur.contains(QStringLiteral("introuvable")));

    TCoteCarnet r;
    r.EleveId = school.studentIds.first();
    r.PeriodeNum = 2;
    r.Cote = QStringLiteral("1");
    const QByteArray bon = CodecCarnet::Encode(r);
    QByteArray longueurFausse = bon;
    // Offset 34 is the length byte of the remarks, whose room is 100, so 101 is the smallest value
    // that does not fit.
    longueurFausse[34] = static_cast<char>(101);
    const struct
    {
        const char *nom;
        QByteArray octets;
    } fichiers[] = {{"size not a multiple of 136", bon + QByteArray(1, '\0')},
                    {"length byte above its room", bon + longueurFausse}};
    for (const auto &f : fichiers) {
        SCOPED_TRACE(std::string(f.nom));
        CarnetEcrire(FichierCarnet(vide.path(), kFichierCotes), f.octets);
        const TRecuperationCarnet res = RecupereCarnetNotes(Ecole(), vide.path());
        EXPECT_TRUE(res.Erreur.contains(QStringLiteral("n'est pas un carnet de notes valide")))
            << res.Erreur.toStdString();
        EXPECT_EQ(res.Appliques, 0);
    }
    EXPECT_EQ(Empreinte(), avant);

    // A year shown read-only refuses the recovery before any write.
    QTemporaryDir dossierCarnet;
    QList<TCoteCarnet> cotes = Ecrit(dossierCarnet);
    for (TCoteCarnet &c : cotes)
        c.Cote = QStringLiteral("10");
    Relit();
    // The flag is set on the year object just loaded, so it must come after Relit, and the call
    // below has to use this same object.
    Ecole().LectureSeule = true;
    EXPECT_EQ(AppliqueCotesCarnet(Ecole(), cotes).Erreur, kRefusDroit);
    EXPECT_EQ(Empreinte(), avant);
}

TEST(CarnetNotesTexte, ShortClassLabelAndFileNames)
{
    // No database is needed: the label depends on the fields set here. They carry over from one
    // check to the next, so SousClasse is still "B" in the later ones.
    TClasse classe(nullptr);
    classe.ClasseCode = QStringLiteral("P3");
    classe.SousClasse = QStringLiteral("B");
    classe.GrilleCode = QStringLiteral("P3");
    EXPECT_EQ(LibelleCourtClasse(classe), QStringLiteral("P3 B"));
    classe.Niveau = 4;
    // The label is the class code and the sub-class here; the grid code, "4G SC", is left out.
    classe.TypeEnseignement = 1;
    classe.ClasseCode = QStringLiteral("4G");
    classe.GrilleCode = QStringLiteral("4G SC");
    EXPECT_EQ(LibelleCourtClasse(classe), QStringLiteral("4G B"));
    // With this value the sub-class gives way to the grid code, so "4G SC" now follows "4TQ" where
    // "B" stood before.
    classe.TypeEnseignement = 3;
    EXPECT_EQ(LibelleCourtClasse(classe), QStringLiteral("4TQ 4G SC"));

    EXPECT_EQ(FichierCarnet(QStringLiteral("/tmp/carnet"), kFichierCotes),
              QStringLiteral("/tmp/carnet/Cote.txt"));
    // A slash at the end of the folder must not be doubled, so both spellings give the same path.
    EXPECT_EQ(FichierCarnet(QStringLiteral("/tmp/carnet/"), kFichierCotes),
              QStringLiteral("/tmp/carnet/Cote.txt"));
}

} // namespace
