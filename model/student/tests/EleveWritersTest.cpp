// The writers of the pupil's ELEVES, ADRESSE and INFO_ELEVE rows, the photo
// reader and the exit permissions.
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/base/Messages.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Sorties.h"
#include "model/student/tests/StudentFixture.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <optional>

namespace {

// Quotes of both kinds and a semicolon: stored as typed or not at all.
const QString kGuillemets = QStringLiteral("O'Hara \"dit\" ; l'aîné");

// Fixture for tests that write. It keeps a copy of the global parameters and puts it back in the
// destructor, which also runs when a fatal assertion has left the test early, so tests may change
// GlobalParams without cleaning up.
class WritersDb : public StudentDb
{
protected:
    WritersDb() { savedParams = GlobalParams; }
    ~WritersDb() override { GlobalParams = savedParams; }

    // A pupil with its ELEVES and ADRESSE rows and no INFO_ELEVE row.
    static void AddPupil(int id)
    {
        // The missing INFO_ELEVE row is deliberate: writers of that table then have to insert the
        // row themselves, while those of ELEVES and ADRESSE find one to update.
        Exec(QStringLiteral("INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM) VALUES (%1, 'Nom', 'Prenom')")
                 .arg(id));
        Exec(QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID) VALUES (%1)").arg(id));
    }

    // Reads a single value as text and shows NULL as <NULL>, so that a test can tell a NULL column
    // from one holding an empty string.
    static QString Text(const QString &sql)
    {
        const QVariant v = Scalar(sql);
        return v.isValid() ? v.toString() : QStringLiteral("<NULL>");
    }

    TQuioGlobalParams savedParams;
};

// Runs each setter on a pupil of its own and checks both sides of the write: the column, read by
// plain SQL, and the value that the object gives back. A fresh pupil for each case keeps one
// setter's columns from hiding a fault in another.
TEST_F(WritersDb, EachSetterWritesItsColumnsBoundAndTheCacheFollows)
{
    // Only some fields are set. RESPONSABLE2_MAIL is left out on purpose, and the query below
    // expects it to be stored as NULL, not as empty text.
    tAdresseEleve r2;
    r2.RESPONSABLE2_NOM = kGuillemets;
    r2.RESPONSABLE2_PRENOM = QStringLiteral("Anne");
    r2.RESPONSABLE2_LOCALITE = QStringLiteral("Liège");
    r2.RESPONSABLE2_CIVILITE = 2;
    r2.FLG_RESPONSABLE2_SMS_TEL3 = 1;
    // One row of the table: the write, the query that shows what was stored, and the reader with
    // its expected text. The two expected values are separate because they can differ, as for a
    // NULL column that is read back as 0.
    struct Case
    {
        const char *label;
        std::function<void(TEleve &)> write;
        const char *sql; // %1: the pupil
        QString stored;
        std::function<QString(TEleve &)> read; // the cache, or the reader for INFO_ELEVE
        QString read_expected;
    };
    // The queries join columns with ||, which yields NULL as soon as one part is NULL. That is why
    // the unset mail goes through COALESCE, and why a column left unwritten by a setter makes the
    // whole comparison fail.
    const Case cases[] = {
        {"identity",
         [](TEleve &e) {
             e.SetIdentite(kGuillemets, QStringLiteral("Zoé"), QStringLiteral("0470"),
                           QStringLiteral("NISS1"), QStringLiteral("Namur"));
         },
         "SELECT NOM || '|' || PRENOM || '|' || TELEPHONE || '|' || NISS || '|' || LIEU_NAISSANCE FROM "
         "ELEVES "
         "WHERE ELEVE_ID = %1",
         kGuillemets + QStringLiteral("|Zoé|0470|NISS1|Namur"),
         [](TEleve &e) {
             // One copy of the identity record is taken and then read three times. NOM and PRENOM
             // come from the pupil itself, so this also shows that SetIdentite updates both
             // places.
             const tInfoEleve i = e.GetInfo();
             return QStringList{e.NOM, e.PRENOM, i.TELEPHONE, i.NISS, i.LIEU_NAISSANCE}.join(
                 QLatin1Char('|'));
         },
         kGuillemets + QStringLiteral("|Zoé|0470|NISS1|Namur")},
        {"matricule", [](TEleve &e) { e.SetMatricule(QStringLiteral("M'1\"2")); },
         "SELECT MATRICULE FROM ELEVES WHERE ELEVE_ID = %1", QStringLiteral("M'1\"2"),
         [](TEleve &e) { return e.MATRICULE; }, QStringLiteral("M'1\"2")},
        {"badge", [](TEleve &e) { e.SetCodeCarte(QStringLiteral("C-12")); },
         "SELECT CODE_CARTE FROM ELEVES WHERE ELEVE_ID = %1", QStringLiteral("C-12"),
         [](TEleve &e) { return e.CODE_CARTE; }, QStringLiteral("C-12")},
        {"notes", [](TEleve &e) { e.SetNotes(kGuillemets); }, "SELECT NOTES FROM ELEVES WHERE ELEVE_ID = %1",
         kGuillemets, [](TEleve &e) { return e.GetNotes(); }, kGuillemets},
        {"first responsable's contact",
         [](TEleve &e) {
             e.SetContactResponsable1(kGuillemets, QStringLiteral("081"), QStringLiteral("02"));
         },
         "SELECT QUALITE_RESP || '|' || TEL_DOMICILE || '|' || TEL_BUREAU FROM ADRESSE WHERE ELEVE_ID = %1",
         kGuillemets + QStringLiteral("|081|02"),
         [](TEleve &e) -> QString {
             const tAdresseEleve a = e.GetAdresse();
             return a.QUALITE_RESP + QLatin1Char('|') + a.TEL_DOMICILE + QLatin1Char('|') + a.TEL_BUREAU;
         },
         kGuillemets + QStringLiteral("|081|02")},
        {"second responsable", [r2](TEleve &e) { e.SetResponsable2(r2); },
         "SELECT RESPONSABLE2_NOM || '|' || RESPONSABLE2_LOCALITE || '|' || RESPONSABLE2_CIVILITE || '|' || "
         "FLG_RESPONSABLE2_SMS_TEL3 || '|' || COALESCE(RESPONSABLE2_MAIL, 'null') FROM ADRESSE "
         "WHERE ELEVE_ID = %1",
         kGuillemets + QStringLiteral("|Liège|2|1|null"),
         [](TEleve &e) {
             const tAdresseEleve a = e.GetAdresse();
             return QStringList{a.RESPONSABLE2_NOM, a.RESPONSABLE2_LOCALITE,
                                QString::number(a.RESPONSABLE2_CIVILITE),
                                QString::number(a.FLG_RESPONSABLE2_SMS_TEL3)}
                 .join(QLatin1Char('|'));
         },
         kGuillemets + QStringLiteral("|Liège|2|1")},
        {"gsm and mail", [](TEleve &e) { e.SetGsmMail(QStringLiteral("a@b.be"), QStringLiteral("0499")); },
         "SELECT TEL_GSM || '|' || MAIL FROM ADRESSE WHERE ELEVE_ID = %1", QStringLiteral("0499|a@b.be"),
         [](TEleve &e) -> QString { return e.GetAdresse().TEL_GSM + QLatin1Char('|') + e.GetAdresse().MAIL; },
         QStringLiteral("0499|a@b.be")},
        {"sms phone", [](TEleve &e) { e.SetTelSms(QStringLiteral("0477")); },
         "SELECT TEL_SMS FROM ADRESSE WHERE ELEVE_ID = %1", QStringLiteral("0477"),
         [](TEleve &e) { return e.GetAdresse().TEL_SMS; }, QStringLiteral("0477")},
        {"niss 1", [](TEleve &e) { e.SetNissResponsable1(QStringLiteral("11")); },
         "SELECT RESPONSABLE1_NISS FROM ADRESSE WHERE ELEVE_ID = %1", QStringLiteral("11"),
         [](TEleve &e) { return e.GetAdresse().RESPONSABLE1_NISS; }, QStringLiteral("11")},
        {"niss 2", [](TEleve &e) { e.SetNissResponsable2(QStringLiteral("22")); },
         "SELECT RESPONSABLE2_NISS FROM ADRESSE WHERE ELEVE_ID = %1", QStringLiteral("22"),
         [](TEleve &e) { return e.GetAdresse().RESPONSABLE2_NISS; }, QStringLiteral("22")},
        {"family mail, trimmed", [](TEleve &e) { e.SetMail(QStringLiteral("  f'x@y.be ")); },
         "SELECT MAIL FROM INFO_ELEVE WHERE ELEVE_ID = %1", QStringLiteral("f'x@y.be"),
         [](TEleve &e) { return e.LoadMailInfoEleve(); }, QStringLiteral("f'x@y.be")},
        {"pupil's mail, trimmed", [](TEleve &e) { e.SetMailEleve(QStringLiteral(" e@y.be")); },
         "SELECT MAIL_ELEVE FROM INFO_ELEVE WHERE ELEVE_ID = %1", QStringLiteral("e@y.be"),
         [](TEleve &e) { return e.GetMailEleve(); }, QStringLiteral("e@y.be")},
        {"bank account", [](TEleve &e) { e.SetCompteBancaire(QStringLiteral("BE12")); },
         "SELECT COMPTE_BANCAIRE FROM INFO_ELEVE WHERE ELEVE_ID = %1", QStringLiteral("BE12"),
         [](TEleve &e) { return e.LoadCompteBancaire(); }, QStringLiteral("BE12")},
        {"competence level", [](TEleve &e) { e.SetLevelCompetence(QStringLiteral("B1")); },
         "SELECT LEVEL_COMPETENCE FROM INFO_ELEVE WHERE ELEVE_ID = %1", QStringLiteral("B1"),
         [](TEleve &e) { return e.LoadLevelCompetence(); }, QStringLiteral("B1")},
        {"exit kind", [](TEleve &e) { e.SetTypeSortieAuto(2); },
         "SELECT TYPE_SORTIE_AUTO FROM INFO_ELEVE WHERE ELEVE_ID = %1", QStringLiteral("2"),
         [](TEleve &e) { return QString::number(e.GetTypeSortieAuto()); }, QStringLiteral("2")},
        {"authorised person", [](TEleve &e) { e.SetPersonneAutorisee(kGuillemets); },
         "SELECT PERSONNE_AUTORISEE FROM INFO_ELEVE WHERE ELEVE_ID = %1", kGuillemets,
         [](TEleve &e) { return e.GetPersonneAutorisee(); }, kGuillemets},
        {"letters to the responsable", [](TEleve &e) { e.SetCourrierResponsable(true); },
         "SELECT COURRIER_RESPONSABLE FROM INFO_ELEVE WHERE ELEVE_ID = %1", QStringLiteral("1"),
         [](TEleve &e) { return QString::number(e.IsCourrierResponsable()); }, QStringLiteral("1")},
        {"library not paid is NULL", [](TEleve &e) { e.SetBiblioPaye(false); },
         "SELECT BIBLIO_PAYE FROM INFO_ELEVE WHERE ELEVE_ID = %1", QStringLiteral("<NULL>"),
         [](TEleve &e) { return QString::number(e.IsBiblioPaye()); }, QStringLiteral("0")},
        {"payment remark", [](TEleve &e) { e.SetRemarquePaiement(kGuillemets); },
         "SELECT REMARQUE_PAIEMENT FROM INFO_ELEVE WHERE ELEVE_ID = %1", kGuillemets,
         [](TEleve &e) { return e.LoadRemarquePaiement(); }, kGuillemets},
        {"outside body", [](TEleve &e) { e.SetOrganismeId(7); },
         "SELECT ORGANISME_ID FROM INFO_ELEVE WHERE ELEVE_ID = %1", QStringLiteral("7"),
         [](TEleve &e) -> QString {
             // The body's id and the flag are joined into one text: id 7 and flag 1 give "71". The
             // flag starts false for this case, so the setter has to raise it.
             return QString::number(e.GetOrganismeId()) + QString::number(e.HasOrganisme());
         },
         QStringLiteral("71")},
        {"no outside body is NULL", [](TEleve &e) { e.SetOrganismeId(0); },
         "SELECT ORGANISME_ID FROM INFO_ELEVE WHERE ELEVE_ID = %1", QStringLiteral("<NULL>"),
         [](TEleve &e) -> QString {
             // Both parts must be 0 here. The flag is raised before the write for this case, so a
             // setter that left it alone would give "01".
             return QString::number(e.GetOrganismeId()) + QString::number(e.HasOrganisme());
         },
         QStringLiteral("00")},
        {"childcare tariff", [](TEleve &e) { e.SetTarifGarderie(1); },
         "SELECT TARIF_GARDERIE FROM INFO_ELEVE WHERE ELEVE_ID = %1", QStringLiteral("1"),
         [](TEleve &e) { return QString::number(e.GetTarifGarderie()); }, QStringLiteral("1")},
    };
    int id = 0;
    for (const Case &c : cases) {
        // The id grows with each case, so the rows of earlier cases stay in the tables and an
        // update without its ELEVE_ID condition could not pass unnoticed as easily as with one
        // pupil.
        AddPupil(++id);
        TEleve e(2024);
        e.ELEVE_ID = id;
        // The identity as read: the writers condition the columns on it.
        e.NOM = QStringLiteral("Nom");
        e.PRENOM = QStringLiteral("Prenom");
        // The label is wrapped in a QByteArray because == between two char pointers would compare
        // addresses, not text. The flag starts true only for the case that has to clear it.
        e.FlgOrganisme = QByteArray(c.label) == "no outside body is NULL";
        e.GetAdresse(); // the cached record must follow the write, not be read again
        // Declared before the write so that it catches any box the setter shows. No answer is
        // scripted, since a successful write is expected to show none.
        ScriptedMessageResponder boxes;
        c.write(e);
        EXPECT_TRUE(boxes.Shown().isEmpty()) << c.label;
        EXPECT_EQ(Text(QString::fromLatin1(c.sql).arg(id)), c.stored) << c.label;
        // Read after the SQL check and from the same object, so for cached fields this proves that
        // memory followed the database.
        EXPECT_EQ(c.read(e), c.read_expected) << c.label;
    }
    // A second write edits the row the first one inserted.
    TEleve e(2024);
    // The variable id still names the pupil of the last case, whose tariff 1 has already created
    // an INFO_ELEVE row. Keep an INFO_ELEVE writer last in the table, or this would test a first
    // insert again.
    e.ELEVE_ID = id;
    e.SetTarifGarderie(2);
    // The result 1/2 means one row with tariff 2. A second insert would give 2/2, and a write that
    // did nothing 1/1.
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) || '/' || MAX(TARIF_GARDERIE) FROM INFO_ELEVE "
                                  "WHERE ELEVE_ID = %1")
                       .arg(id)),
              QStringLiteral("1/2"));
}

// An update that matches no row is treated as an error: the setter shows one box, then throws, and
// leaves the object's fields as they were. Callers can therefore rely on memory and database still
// agreeing after the exception.
TEST_F(WritersDb, AWriteThatChangesNoRowShowsRaisesAndKeepsTheCache)
{
    // The common first line of the box. Identity and address repeat the same sentence after it,
    // while matricule and badge add a text of their own.
    const QString prefixe = QStringLiteral("Aucune mise à jour n'a été effectuée.\r\n");
    struct Case
    {
        const char *label;
        std::function<void(TEleve &)> write;
        QString box;
    };
    const Case cases[] = {
        {"identity", [](TEleve &e) { e.SetIdentite(QStringLiteral("X"), QStringLiteral("Y"), {}, {}, {}); },
         prefixe + QStringLiteral("Aucune mise à jour n'a été effectuée.")},
        {"matricule", [](TEleve &e) { e.SetMatricule(QStringLiteral("M")); },
         prefixe + QStringLiteral("Une erreur s'est produite pendant l'enregistrement du matricule.")},
        {"badge", [](TEleve &e) { e.SetCodeCarte(QStringLiteral("C")); },
         prefixe + QStringLiteral("Une erreur s'est produite pendant l'enregistrement du numéro de carte.")},
        {"address", [](TEleve &e) { e.SetTelSms(QStringLiteral("0477")); },
         prefixe + QStringLiteral("Aucune mise à jour n'a été effectuée.")},
    };
    for (const Case &c : cases) {
        TEleve e(2024);
        e.ELEVE_ID = 999; // no row anywhere
        // Known old values, so that a setter which changed its field before checking the result of
        // the update would be caught.
        e.NOM = QStringLiteral("Avant");
        e.MATRICULE = QStringLiteral("Avant");
        e.CODE_CARTE = QStringLiteral("Avant");
        // Loads the address record before the write. There is no row for this id, so its TEL_SMS
        // is empty and must still be empty afterwards.
        e.GetAdresse();
        // One Ok is scripted for the one box that each failing write shows.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_THROW(c.write(e), Exception) << c.label;
        // Fatal, because front() on an empty list is undefined.
        ASSERT_EQ(boxes.Shown().size(), 1) << c.label;
        EXPECT_EQ(boxes.Shown().front().text, c.box) << c.label;
        // Three times "Avant" followed by the empty TEL_SMS. Joining them checks in each case that
        // none of the four fields moved, not just the one being written.
        EXPECT_EQ(e.NOM + e.MATRICULE + e.CODE_CARTE + e.GetAdresse().TEL_SMS,
                  QStringLiteral("AvantAvantAvant"))
            << c.label;
    }
    // Notes of a pupil without row: nothing written, nothing said.
    TEleve e(2024);
    e.ELEVE_ID = 999;
    ScriptedMessageResponder boxes;
    // SetNotes does not follow the rule above: with no row to update it neither throws nor shows a
    // box.
    e.SetNotes(QStringLiteral("n"));
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

// The setters must join a transaction that the caller has opened and leave its end to the caller.
// Two of them run here, one updating ADRESSE and one inserting into INFO_ELEVE, and a rollback
// must undo both.
TEST_F(WritersDb, AWriteRunsInTheCallersTransaction)
{
    AddPupil(1);
    TEleve e(2024);
    e.ELEVE_ID = 1;
    DataModule1->DBItm->StartTransaction();
    e.SetTelSms(QStringLiteral("0477"));
    e.SetMail(QStringLiteral("a@b.be"));
    // Still open after two writes, so neither setter has committed or rolled back by itself.
    EXPECT_TRUE(DataModule1->DBItm->InTransaction());
    DataModule1->DBItm->Rollback();
    // COALESCE turns the NULL of the untouched row into "vide". After a commit inside SetTelSms
    // this would read 0477.
    EXPECT_EQ(Text(QStringLiteral("SELECT COALESCE(TEL_SMS, 'vide') FROM ADRESSE WHERE ELEVE_ID = 1")),
              QStringLiteral("vide"));
    // The inserted row has to vanish as a whole, not just its mail.
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM INFO_ELEVE")), QStringLiteral("0"));
}

// Readers sharing one read of the row: a change made elsewhere is not seen
// until the shared row is forgotten, the pupil's own writes at once, and
// another pupil never reads the first one's values.
TEST_F(WritersDb, ASharedReadOfTheInfoRowSeesOwnWritesOnly)
{
    AddPupil(1);
    AddPupil(2);
    Exec(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, MAIL_ELEVE, COMPTE_BANCAIRE) VALUES (1, 'a@x.be', "
                        "'BE01'), (2, 'b@x.be', NULL)"));
    TEleve e1(2024), e2(2024);
    e1.ELEVE_ID = 1;
    e2.ELEVE_ID = 2;
    // Holds the shared row and is passed to both readers below. It is declared outside their
    // blocks so that it outlives them and carries over from one pupil to the next.
    TLigneInfoEleve ligne;
    {
        // Sharing lasts as long as this object: while it lives, the readers of e1 answer from
        // ligne, and the closing brace ends it. It needs a name, since an unnamed temporary would
        // be destroyed at the end of the statement.
        const TEleve::TLectureInfoEleve lecture(e1, ligne);
        EXPECT_EQ(e1.GetMailEleve(), QStringLiteral("a@x.be"));
        // Plain SQL bypasses the pupil, so nothing tells the shared row that it is out of date,
        // and the next read still gives the old address.
        Exec(QStringLiteral("UPDATE INFO_ELEVE SET MAIL_ELEVE = 'autre@x.be' WHERE ELEVE_ID = 1"));
        EXPECT_EQ(e1.GetMailEleve(), QStringLiteral("a@x.be")) << "one read shared";
        // A setter of the same pupil makes the shared row be read again. As a side effect the mail
        // changed by SQL above becomes visible too, although this setter wrote only the account.
        e1.SetCompteBancaire(QStringLiteral("BE02"));
        EXPECT_EQ(e1.LoadCompteBancaire(), QStringLiteral("BE02")) << "its own write is seen";
        EXPECT_EQ(e1.GetMailEleve(), QStringLiteral("autre@x.be")) << "read again after the write";
    }
    {
        const TEleve::TLectureInfoEleve lecture(e2, ligne);
        EXPECT_EQ(e2.GetMailEleve(), QStringLiteral("b@x.be"));
        // The NULL account reads as empty text. It also differs from pupil 1's BE02, so a value
        // left over from the first reader would show.
        EXPECT_EQ(e2.LoadCompteBancaire(), QString());
    }
    // Without a shared read, every call reads the row.
    Exec(QStringLiteral("UPDATE INFO_ELEVE SET MAIL_ELEVE = 'c@x.be' WHERE ELEVE_ID = 2"));
    EXPECT_EQ(e2.GetMailEleve(), QStringLiteral("c@x.be"));
}

// With SIEL_MAIL set, SetMailIfNoSielMail must write nothing at all; without it, the call stores
// the mail and creates the row. A separate pupil for each setting keeps the first result out of
// the second count.
TEST_F(WritersDb, FamilyMailIsWrittenOnlyWhileNotTakenFromTheAdministrationsFile)
{
    for (const bool siel : {false, true}) {
        const int id = siel ? 2 : 1;
        AddPupil(id);
        // Not put back here, because the fixture's destructor restores the global parameters.
        GlobalParams.SIEL_MAIL = siel;
        TEleve e(2024);
        e.ELEVE_ID = id;
        e.SetMailIfNoSielMail(QStringLiteral("a@b.be"));
        // Counting rows instead of reading the mail also catches an insert that leaves the mail
        // empty.
        EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM INFO_ELEVE WHERE ELEVE_ID = %1").arg(id)),
                  siel ? QStringLiteral("0") : QStringLiteral("1"));
    }
}

// Follows a password through its life: drawn and stored enciphered, kept when enabled again, and
// set to NULL when disabled.
TEST_F(WritersDb, PlatformPasswordIsDrawnOnceEncipheredAndCleared)
{
    // The key file goes into a temporary directory, which Qt deletes with this object, so the test
    // leaves no key behind.
    QTemporaryDir keys;
    ASSERT_TRUE(keys.isValid());
    // Has to come before the first EnableMailPassword, since the school key is needed to encipher
    // and later to read the password.
    Secrets::SetSchoolKeyFile(keys.filePath(QStringLiteral("quio-ecole.key")));
    AddPupil(1);
    TEleve e(2024);
    e.ELEVE_ID = 1;
    e.EnableMailPassword(true);
    const QString stored = Text(QStringLiteral("SELECT MAIL_PASSWORD FROM INFO_ELEVE WHERE ELEVE_ID = 1"));
    // Looks at the raw column, whereas GetMailPassword below returns the readable form.
    EXPECT_TRUE(Secrets::IsEncrypted(stored)) << stored.toStdString();
    const QString clear = e.GetMailPassword();
    // The password is drawn, so only its shape can be checked: exactly eight lower-case letters
    // from a to y, without z.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-y]{8}$")).match(clear).hasMatch())
        << clear.toStdString();
    e.EnableMailPassword(true); // the family keeps the one it received
    EXPECT_EQ(e.GetMailPassword(), clear);
    e.EnableMailPassword(false);
    EXPECT_EQ(Text(QStringLiteral("SELECT MAIL_PASSWORD FROM INFO_ELEVE WHERE ELEVE_ID = 1")),
              QStringLiteral("<NULL>"));
    // The setting is shared by the whole program and still names a file in the temporary
    // directory, which is about to be deleted.
    Secrets::SetSchoolKeyFile(QString());
}

// GetPhoto returns whether a picture was decoded and must leave the image null otherwise. A
// missing row and bytes that are not a picture give the same result, without an exception.
TEST_F(WritersDb, PhotoIsDecodedOrLeftNull)
{
    // An uneven size of 3 by 2 makes the decoded picture easy to recognise and shows swapped
    // sides. Only the size is compared later, because JPEG is lossy and colours may shift
    // slightly.
    QImage source(3, 2, QImage::Format_RGB32);
    source.fill(Qt::red);
    QByteArray jpeg;
    // The buffer writes straight into jpeg, so that array must outlive it.
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Fatal, because without the encoded bytes the first case would test nothing.
    ASSERT_TRUE(source.save(&buffer, "JPG"));
    struct Case
    {
        const char *label;
        // Without a value no PHOTO_ELEVE row is inserted at all, which is a different case from a
        // row holding unusable bytes.
        std::optional<QByteArray> photo;
        bool found;
    };
    const Case cases[] = {
        {"stored", jpeg, true},
        {"no row", std::nullopt, false},
        {"not a picture", QByteArray("abc"), false},
    };
    int id = 0;
    for (const Case &c : cases) {
        ++id;
        if (c.photo) {
            TQueryInternal q;
            q.SQL().Add(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO) VALUES (:n, :b)"));
            q.ParamByName(QStringLiteral("n")).SetAsInteger(id);
            // The bytes are bound as a parameter, because binary data cannot be placed in the SQL
            // text as it is.
            q.ParamByName(QStringLiteral("b")).SetAsBytes(*c.photo);
            q.ExecSQL();
        }
        TEleve e(2024);
        e.ELEVE_ID = id;
        // Starts as a valid 5 by 5 picture, so a failed read has to clear it. With a null image to
        // begin with, the check below would pass even if GetPhoto left it alone.
        QImage image(5, 5, QImage::Format_RGB32);
        EXPECT_EQ(e.GetPhoto(image), c.found) << c.label;
        EXPECT_EQ(image.isNull(), !c.found) << c.label;
        if (c.found)
            EXPECT_EQ(image.size(), QSize(3, 2)) << c.label;
    }
}

// Additions and removals work on a list in memory, and only Save writes them. Starting from 4, the
// calls add 2 twice, add and remove 6, remove 4 and try to remove 5, which leaves 2 alone.
TEST_F(WritersDb, ExitPermissionsChangeInMemoryUntilSaved)
{
    // Pupil 2 has the same kind 4, so a delete that looked only at TYPE_SORTIE_ID would remove
    // that row as well.
    Exec(QStringLiteral("INSERT INTO SORTIE_ELEVE (SORTIE_ELEVE_ID, ELEVE_ID, TYPE_SORTIE_ID) VALUES "
                        "(900, 1, 4), (901, 2, 4)"));
    TEleve e(2024);
    e.ELEVE_ID = 1;
    TSortiesEleve *s = e.GetSorties();
    // Repeated calls return the same object, so changes made through one pointer are seen by the
    // next caller.
    ASSERT_EQ(s, e.GetSorties());
    EXPECT_TRUE(s->Contient(4));
    s->Ajoute(2);
    // Added twice on purpose: the list must hold a kind once, or two rows would be counted after
    // Save.
    s->Ajoute(2);
    s->Ajoute(6);
    s->Retire(6); // never written: forgotten
    s->Retire(4);
    s->Retire(5); // not there: nothing
    // Still the one row inserted at the start, although the list in memory has already changed.
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM SORTIE_ELEVE WHERE ELEVE_ID = 1")),
              QStringLiteral("1"));
    ASSERT_TRUE(s->Save());
    // Drops the list so that the next GetSorties has to build it from the table. The pointer s is
    // not used after this point.
    e.ReleaseSorties();
    // One row whose smallest kind is 2: kind 4 was deleted, 2 was inserted once, and 6 never
    // reached the table.
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) || ':' || MIN(TYPE_SORTIE_ID) FROM SORTIE_ELEVE "
                                  "WHERE ELEVE_ID = 1")),
              QStringLiteral("1:2"));
    // The other pupil's row of the same kind stays.
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM SORTIE_ELEVE WHERE ELEVE_ID = 2")),
              QStringLiteral("1"));
    // The reread list confirms that what Save wrote is also what the loader reads.
    const TSortiesEleve *relu = e.GetSorties();
    EXPECT_EQ(relu->Count(), 1);
    EXPECT_TRUE(relu->Contient(2));
}

} // namespace
