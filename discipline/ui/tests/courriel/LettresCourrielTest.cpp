// Discipline letters sent as PDF attachments to the local SMTP peer: who is
// listed, the statuses, the failures of a refused address and of a broken
// PDF beside the letters that go, "Réessayer" and what is logged.
#include "discipline/ui/Frm_EnvoiMailFastRepport.h"

#include "core/CommLibrary.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "discipline/GestionSanctions.h"
#include "discipline/LettresSanction.h"
#include "discipline/tests/SanctionsPlanifieesFixture.h"
#include "documents/DocumentsSchema.h"
#include "documents/ui/Frm_AssistantEnvoiMail.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>

namespace {

using mailpeers::MailPki;
using mailpeers::SmtpPeer;

// The printing library's stand-in: a small PDF a letter, an empty file for
// the letter whose data hold `gLettreCassee`.
QByteArray gLettreCassee;
// Counts calls, not usable files: the broken letter is counted too, since the increment comes
// before its early return.
int gPdfsFaits = 0;

QString LettreTexte(const char16_t *t)
{
    return QString::fromUtf16(t);
}

// Both text arguments that matter here are file paths, not contents: the letter's data are read
// from one file and the PDF is written to the other.
extern "C" void FauxCreatePdfLettre(const char16_t *, const char16_t *data, int32_t, const char16_t *pdf,
                                    uint8_t)
{
    QFile d(LettreTexte(data));
    d.open(QIODevice::ReadOnly);
    const QByteArray donnees = d.readAll();
    QFile out(LettreTexte(pdf));
    // Opening comes before the check for the broken letter, so that letter still leaves a file, of
    // zero bytes. The failure must therefore be found from the content, not from a missing file.
    out.open(QIODevice::WriteOnly);
    ++gPdfsFaits;
    if (!gLettreCassee.isEmpty() && donnees.contains(gLettreCassee))
        return;
    out.write("%PDF-1.4\n% lettre\n%%EOF\n");
}

// The first counts the previews opened, the second holds the number of letters in the latest one,
// as it is assigned and not added up.
int gApercus = 0;
int gApercuLettres = 0;

extern "C" void FauxShowLettre(const char16_t *, const char16_t *, const char16_t *data, int32_t, int32_t)
{
    QFile d(LettreTexte(data));
    d.open(QIODevice::ReadOnly);
    ++gApercus;
    gApercuLettres = int(d.readAll().count("<Eleve"));
}

// Does its work as a base class because bases are built before members: the three schemas are
// registered by the time `env` and `school` are constructed in the fixture.
struct SchemaCourriel
{
    SchemaCourriel()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
        RegisterDocumentsSchema();
    }
};

// Certificates and SMTP peer are made once for the suite; everything else is rebuilt for each
// test. A test sets the addresses, calls Lettres() to get the records, hands them to `w`, then
// compares the rows of the form with what the peer received and what the database noted.
class LettresCourriel : private SchemaCourriel, public ::testing::Test
{
protected:
    // The peer is given the paths of the certificate and key that `pki` made, so `pki` comes first
    // here and goes last in the teardown.
    static void SetUpTestSuite()
    {
        pki = new MailPki;
        peer = new SmtpPeer(
            {QStringLiteral("tls:tls:") + pki->Cert("server") + QLatin1Char(':') + pki->Key("server")});
    }
    static void TearDownTestSuite()
    {
        delete peer;
        delete pki;
        peer = nullptr;
        pki = nullptr;
    }

    // Runs after the members are built, so the school and the form already exist when the SMTP
    // settings are put in GlobalParams.
    LettresCourriel()
    {
        {
            // The inner block ends the life of the QSettings object, which writes the file out,
            // before the path is published in the environment variable.
            QSettings s(m_reglages.filePath(QStringLiteral("comm.ini")), QSettings::IniFormat);
            s.setValue(QStringLiteral("Tls/CaFile"), pki->CaFile());
            s.setValue(QStringLiteral("Reseau/DelaiConnexion"), 5);
            s.setValue(QStringLiteral("Reseau/DelaiTotal"), 30);
        }
        qputenv("QUIO_COMM_SETTINGS", m_reglages.filePath(QStringLiteral("comm.ini")).toLocal8Bit());
        GlobalParams.SMTP_SRV = QStringLiteral("127.0.0.1");
        GlobalParams.SMTP_PORT = peer->Port(QStringLiteral("tls"));
        GlobalParams.SMTP_USER = QString::fromUtf8(SmtpPeer::kUser);
        GlobalParams.SMTP_PASS = QString::fromUtf8(SmtpPeer::kPassword);
        GlobalParams.SMTP_TLS = true;
        GlobalParams.EMAIL_RSPN = QStringLiteral("discipline@deuxrives.example");
        GlobalParams.EMAIL_SNDR = QStringLiteral("Éducateurs des Deux Rives");
        // Starts each test with no communication library loaded. One that a test loads is released
        // in the destructor.
        GlobalVar.CommLibrary = nullptr;
        SetCommLibraryFolderForTests(QString());
        SetPrintingLibraryLoaderForTests([] {
            return std::optional<TPrintingLibraryEntries>(
                TPrintingLibraryEntries{&FauxShowLettre, &FauxCreatePdfLettre});
        });
        // These are globals and would otherwise carry the counts and the broken letter of one test
        // into the next.
        gLettreCassee.clear();
        gPdfsFaits = 0;
        gApercus = 0;
        gApercuLettres = 0;
        for (int i = 0; i < 5; ++i)
            e[i] = school.studentIds.at(i);
        // The peer outlives the test, so mails and events left by an earlier one are drained; the
        // tests check exact numbers of mails.
        peer->Take();
        peer->TakeEvents();
    }
    // Undoes the process-wide changes: the printing loader, the loaded library and the environment
    // variable would otherwise outlast the fixture.
    ~LettresCourriel() override
    {
        SetPrintingLibraryLoaderForTests({});
        if (GlobalVar.CommLibrary)
            UnloadCommLibrary(GlobalVar.CommLibrary);
        GlobalVar.CommLibrary = nullptr;
        qunsetenv("QUIO_COMM_SETTINGS");
    }

    // Also blanks the second responsable's address and its flag, so that a pupil has one address
    // at most and a row of the form can be found by it.
    static void Adresse(int eleve, const QString &mail)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral(
            "UPDATE ADRESSE SET MAIL = :sMail, RESPONSABLE2_MAIL = '', FLG_RESPONSABLE2_MAIL = 0 "
            "WHERE ELEVE_ID = :iId"));
        q.ParamByName(QStringLiteral("sMail")).SetAsString(mail);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(eleve);
        q.ExecSQL();
    }
    // Writes straight to the table, so it is called before Lettres(), which builds the TEcole the
    // names are then taken from.
    static void NomEleve(int eleve, const QString &nom)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE ELEVES SET NOM = :sNom WHERE ELEVE_ID = :iId"));
        q.ParamByName(QStringLiteral("sNom")).SetAsString(nom);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(eleve);
        q.ExecSQL();
    }
    // A detention for each of the five pupils; their letters by e-mail.
    QList<TLettreSanction> Lettres()
    {
        for (int i = 0; i < 5; ++i) {
            // The fact of pupil i falls on 1 + i October: e[0] has the 1st, the date expected in
            // the subject of the mail, and e[4] the 5th.
            const int fait = AddDisciplineFact({e[i], TDateTime::EncodeDate(2024, 10, 1 + i), TDateTime(),
                                                QStringLiteral("Bavardages"), QString(), QString(), QString(),
                                                QStringLiteral("Mme Roy"), QString(), QString()});
            s[i] = AddDisciplineSanction(fait, QStringLiteral("Retenue 1H"), 0);
            // The 16th lies inside the 1 to 31 October range asked of ChargeLignesSanctions below.
            AddPlannedDay(s[i], TDateTime::EncodeDate(2024, 10, 16), false,
                          TDateTime::EncodeTime(13, 0, 0, 0));
        }
        // Held by the fixture and not by this method, because the tests pass the same school to
        // the form after Lettres() has returned.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                         std::nullopt, false);
        liste =
            ChargeLignesSanctions(ecole.get(), QStringLiteral("Retenue"), TDateTime::EncodeDate(2024, 10, 1),
                                  TDateTime::EncodeDate(2024, 10, 31), false);
        // Pointers into `liste`, a member, which must not be reloaded or changed while they are in
        // use.
        QList<const TLigneGestionSanction *> lignes;
        for (const TLigneGestionSanction &l : liste.Lignes)
            lignes << &l;
        QList<TLettreSanction> lettres;
        BuildLetterRecords(ecole.get(), lignes, lettres, kCanalMail, false, 0,
                           QStringLiteral("Lettre de retenue"), modele);
        return lettres;
    }
    // Columns as the tests read them: 0 name, 1 class, 2 address, 3 error. The search goes by
    // address, and null means that the pupil's row has left the list or never entered it.
    QTreeWidgetItem *Ligne(int eleve) const
    {
        for (int i = 0; i < w.ListView2->topLevelItemCount(); ++i)
            if (w.ListView2->topLevelItem(i)->text(2) == Mail(eleve))
                return w.ListView2->topLevelItem(i);
        return nullptr;
    }
    // A pupil without an entry in `m_mails` gets an empty string, which is also what Adresse()
    // then stores for him.
    QString Mail(int eleve) const { return m_mails.value(eleve); }
    // Returns the count rather than a yes or no, so that a letter logged twice would show as 2.
    static int Journal(int eleve)
    {
        return FirstValue(QStringLiteral(
                              "SELECT COUNT(*) FROM DOCUMENT_ELEVE WHERE TYPE_COMMUNIC = 3 AND ELEVEID = %1")
                              .arg(eleve))
            .toInt();
    }
    // A null date means the letter has not been noted as sent for that sanction.
    static bool DateCourrier(int sanction)
    {
        return !FirstValue(
                    QStringLiteral("SELECT DATECOURIER FROM SANCTION_DISCIPLINE WHERE SANCTION_ID = %1")
                        .arg(sanction))
                    .isNull();
    }
    // Leaves a picture for a reader to look at; no expectation depends on it.
    static void Capture(QWidget *wgt, const QString &nom)
    {
        QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
        wgt->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR) + QLatin1Char('/') + nom);
    }

    static inline MailPki *pki = nullptr;
    static inline SmtpPeer *peer = nullptr;
    QTemporaryDir m_reglages;
    TestDataModule env;
    // Members are built in the order they are declared: the school comes after `env`, and both
    // before the objects that work on them.
    SchoolFixtureResult school = BuildSchoolFixture({12, 0, 2024});
    TdmComposant module;
    ScriptedMessageResponder boxes;
    std::unique_ptr<TEcole> ecole;
    TListeGestionSanctions liste;
    // The title ends in "aux parents" while Lettres() passes a shorter "Lettre de retenue", so an
    // expectation can tell which of the two texts reached the subject or the file name.
    const TModeleLettre modele{kModeleLettreRetenue, QStringLiteral("Lettre de retenue aux parents"),
                               QByteArray("{\\rtf1 Lettre}"), true};
    // Built from `modele`, so it has to stay declared after it.
    const QList<TRepportDocument> documents{{modele.Libelle, modele.Contenu}};
    QHash<int, QString> m_mails;
    int e[5] = {};
    int s[5] = {};
    // Declared last, hence destroyed first, while the school, the records and the message
    // responder still exist.
    TFrmEnvoiMailFastRepport w;
};

// Each pupil plays one part: e[0] goes through, e[1] is refused by the peer, e[2] has a broken
// PDF, e[3] has no address, e[4] has one without "@". The list goes from four rows to three after
// the first pass, then to two after the retry.
TEST_F(LettresCourriel, FailuresStayListedAndRetrySendsThemOnly)
{
    m_mails = {{e[0], QStringLiteral("famille.a@familles.example")},
               {e[1], QStringLiteral("famille.b@refuse.test")},
               {e[2], QStringLiteral("famille.c@familles.example")},
               {e[4], QStringLiteral("famille.e.familles.example")}};
    // Covers e[3] as well: writing an empty address removes whatever the school fixture had given
    // him.
    for (int i = 0; i < 5; ++i)
        Adresse(e[i], m_mails.value(e[i]));
    // The apostrophe and the ampersand are characters that quoting or markup could damage; they
    // are looked for in the list, and the name again in the subject.
    NomEleve(e[0], QStringLiteral("D'Arcy & Fils"));
    const QList<TLettreSanction> lettres = Lettres();
    ASSERT_EQ(lettres.size(), 5);
    // The closing quote is part of the mark, so that identifier 3 does not also match a letter
    // whose identifier is 31.
    gLettreCassee = "EleveID=\"" + QByteArray::number(e[2]) + '"';

    // The fourth argument turns on the noting of sent letters; the next test passes false and
    // expects no trace.
    w.Init(lettres, documents, ecole.get(), true, modele.Libelle);
    w.LoadRecipients();
    // The pupil without an address is left out.
    ASSERT_EQ(w.ListView2->topLevelItemCount(), 4);
    ASSERT_EQ(w.Records().size(), 4);
    EXPECT_EQ(w.lblStatutEnvoi->text(),
              QStringLiteral("Votre document est prêt à être envoyé aux responsables des élèves suivants (4 "
                             "destinataires) :"));
    TEleve *a = ecole->GetEleveById(e[0]);
    ASSERT_NE(Ligne(e[0]), nullptr);
    EXPECT_EQ(Ligne(e[0])->text(0), a->GetNomMajuscule() + QLatin1Char(' ') + a->PRENOM);
    EXPECT_TRUE(Ligne(e[0])->text(0).startsWith(QStringLiteral("D'ARCY & FILS")));
    EXPECT_EQ(Ligne(e[0])->text(1), a->Classe->GetLibelle());
    EXPECT_TRUE(w.btnEnvoi->isEnabled());
    EXPECT_EQ(w.lblAction->text(),
              QStringLiteral("Appuyez sur le bouton \"Envoyer\" afin de démarrer l'envoi ou sur "
                             "le bouton \"Annuler\" pour abandonner l'opération."));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Envoyer un courrier électronique"));

    // The whole pass is over when click() returns, which is why the results can be read on the
    // next lines without waiting.
    w.btnEnvoi->click();
    // One call for each listed letter, including the one with the malformed address and the one
    // whose file stays empty.
    EXPECT_EQ(gPdfsFaits, 4);
    // The refused and the malformed address and the broken PDF stay, with their errors.
    ASSERT_EQ(w.ListView2->topLevelItemCount(), 3);
    ASSERT_NE(Ligne(e[4]), nullptr);
    EXPECT_FALSE(Ligne(e[4])->text(3).isEmpty());
    ASSERT_NE(Ligne(e[1]), nullptr);
    ASSERT_NE(Ligne(e[2]), nullptr);
    // The prefix tells a failure of the mail exchange from one of the letter itself, whose text
    // names the PDF.
    EXPECT_TRUE(Ligne(e[1])->text(3).startsWith(QStringLiteral("SMTP.")))
        << Ligne(e[1])->text(3).toStdString();
    EXPECT_TRUE(Ligne(e[2])->text(3).contains(QStringLiteral("PDF"))) << Ligne(e[2])->text(3).toStdString();
    EXPECT_EQ(MailRowState(Ligne(e[1])), kMailRefuse);
    EXPECT_EQ(w.btnEnvoi->text(), QStringLiteral("Réessayer"));
    EXPECT_FALSE(w.PanErreur->isHidden());
    EXPECT_EQ(
        w.lblStatutEnvoi->text(),
        QStringLiteral("Votre courriel n'a pas été envoyé chez les responsables des élèves suivants :"));
    w.resize(760, 420);
    Capture(&w, QStringLiteral("EnvoiMailFastRepport_echecs.png"));

    // One mail, with its PDF, the subject read back as typed.
    QList<QJsonObject> recus = peer->Take();
    ASSERT_EQ(recus.size(), 1);
    const QJsonObject &m = recus.first();
    EXPECT_EQ(m.value("rcpt_tos").toArray().first().toString(), Mail(e[0]));
    EXPECT_EQ(m.value("subject").toString(), QStringLiteral("Lettre de retenue concernant les faits du ") +
                                                 FormatDateFull(TDateTime::EncodeDate(2024, 10, 1)) +
                                                 QStringLiteral(" - ") + a->GetNomPrenom());
    QStringList fichiers;
    QByteArray pdf;
    // Only an attachment carries a file name; the parts that hold the body have none and are
    // passed over.
    for (const QJsonValue &p : m.value("parts").toArray())
        if (!p.toObject().value("filename").toString().isEmpty()) {
            fichiers << p.toObject().value("filename").toString();
            pdf = QByteArray::fromBase64(p.toObject().value("base64").toString().toLatin1());
        }
    // Comparing the whole list also proves that there is a single attachment, named after the
    // title of the template.
    EXPECT_EQ(fichiers, QStringList{QStringLiteral("Lettre de retenue aux parents.pdf")});
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // Logged for the letter that went only.
    EXPECT_EQ(Journal(e[0]), 1);
    // Counts cannot be negative, so a sum of 0 means 0 for each of the three.
    EXPECT_EQ(Journal(e[1]) + Journal(e[2]) + Journal(e[4]), 0);
    EXPECT_TRUE(DateCourrier(s[0]));
    EXPECT_FALSE(DateCourrier(s[1]) || DateCourrier(s[2]) || DateCourrier(s[4]));

    // The report of the errors lists the three failures.
    const auto rapport = CreeRapportErreursMail(w.ListView2, QString());
    ASSERT_NE(rapport->donnees, nullptr);
    EXPECT_EQ(rapport->donnees->topLevelItemCount(), 3);

    // "Réessayer": the failed three only; the PDF now made, the addresses still refused.
    gLettreCassee.clear();
    // Drops the events of the first pass, so that the addresses collected below belong to the
    // retry alone.
    peer->TakeEvents();
    w.btnEnvoi->click();
    recus = peer->Take();
    ASSERT_EQ(recus.size(), 1);
    EXPECT_EQ(recus.first().value("rcpt_tos").toArray().first().toString(), Mail(e[2]));
    // Take() returns only mails that were accepted, whereas the events show the addresses
    // presented. They prove that e[0] was not even tried again.
    QStringList rcpt;
    for (const QJsonObject &ev : peer->TakeEvents())
        if (ev.value("event").toString() == QLatin1String("rcpt"))
            rcpt << ev.value("address").toString();
    EXPECT_FALSE(rcpt.contains(Mail(e[0])));
    ASSERT_EQ(w.ListView2->topLevelItemCount(), 2);
    EXPECT_NE(Ligne(e[1]), nullptr);
    EXPECT_NE(Ligne(e[4]), nullptr);
    // Still 1 after two passes: the retry did not log the first letter a second time.
    EXPECT_EQ(Journal(e[0]), 1);
    EXPECT_EQ(Journal(e[2]), 1);
    EXPECT_TRUE(DateCourrier(s[2]));
}

// Only e[0] has an address, which brings out the singular wording. The same run covers the
// preview, a letter without a subject and a pass with logging turned off.
TEST_F(LettresCourriel, OneRecipientSingularTextsAndSubjectFallback)
{
    m_mails = {{e[0], QStringLiteral("famille.a@familles.example")}};
    for (int i = 0; i < 5; ++i)
        Adresse(e[i], m_mails.value(e[i]));
    QList<TLettreSanction> lettres = Lettres();
    ASSERT_EQ(lettres.size(), 5);
    // Empties the subject of the only letter that will be listed, so that the template's title has
    // to take its place.
    for (TAttributLettre &x : lettres[0].Attributs)
        if (x.Nom == QLatin1String("MailObjet"))
            x.Valeur.clear();
    w.Init(lettres, documents, ecole.get(), false, modele.Libelle);
    w.LoadRecipients();
    ASSERT_EQ(w.ListView2->topLevelItemCount(), 1);
    EXPECT_EQ(w.lblStatutEnvoi->text(),
              QStringLiteral("Votre document est prêt à être envoyé aux responsables de l'élève suivant :"));
    // The preview shows every listed letter; nothing made, sent or noted.
    w.btnPrevisualisation->click();
    EXPECT_EQ(gApercus, 1);
    // Five letters were built but one is listed, and the preview receives that one only.
    EXPECT_EQ(gApercuLettres, 1);
    EXPECT_EQ(gPdfsFaits, 0);
    EXPECT_TRUE(peer->Take().isEmpty());
    w.btnEnvoi->click();
    const QList<QJsonObject> recus = peer->Take();
    ASSERT_EQ(recus.size(), 1);
    EXPECT_EQ(recus.first().value("subject").toString(), modele.Libelle);
    EXPECT_EQ(w.lblStatutEnvoi->text(),
              QStringLiteral("Votre document a été envoyé aux responsables de l'élève suivant :"));
    // With nothing left to retry, the send and preview buttons go and the cancel button becomes
    // "Fermer"; after a partial failure the first test finds "Réessayer" instead.
    EXPECT_TRUE(w.btnEnvoi->isHidden());
    EXPECT_TRUE(w.btnPrevisualisation->isHidden());
    EXPECT_EQ(w.btnAnnuler->text(), QStringLiteral("Fermer"));
    // Logging off: nothing noted.
    EXPECT_EQ(Journal(e[0]), 0);
    EXPECT_FALSE(DateCourrier(s[0]));
}

TEST_F(LettresCourriel, NoAddressNothingListedNothingSent)
{
    for (int i = 0; i < 5; ++i)
        Adresse(e[i], QString());
    const QList<TLettreSanction> lettres = Lettres();
    w.Init(lettres, documents, ecole.get(), true, modele.Libelle);
    // The answer is queued beforehand because the box opens inside LoadRecipients(), before
    // control comes back to the test.
    boxes.Script(MessageAnswer::Ok);
    w.LoadRecipients();
    // Stops the test here if no box was shown, as last() needs a list that is not empty.
    ASSERT_FALSE(boxes.Shown().isEmpty());
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Aucune données d'envoi n'a été fournie."));
    EXPECT_EQ(w.ListView2->topLevelItemCount(), 0);
    boxes.Script(MessageAnswer::Ok);
    w.SendAll();
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Aucun destinataire n'est indiqué."));
    EXPECT_EQ(gPdfsFaits, 0);
    EXPECT_TRUE(peer->Take().isEmpty());
}

// Plain functions on text and files, so neither the database nor the peer of the fixture is
// needed.
TEST(LettresCourrielTextes, FileNameBodyAndPdfCheck)
{
    struct Cas
    {
        QString titre, attendu;
    };
    // In the second case each slash becomes "_" and the dots at the start are dropped:
    // "../../etc/passwd" gives "_.._etc_passwd". In the third each forbidden character gives one
    // "_", hence four after the "b". A blank title falls back to "document".
    for (const Cas &c : QList<Cas>{{"Lettre de retenue", "Lettre de retenue"},
                                   {"../../etc/passwd", "_.._etc_passwd"},
                                   {"Lettre: \"A\" <b>|?*", "Lettre_ _A_ _b____"},
                                   {"   ", "document"}}) {
        SCOPED_TRACE(c.titre.toStdString());
        EXPECT_EQ(NomFichierLettre(c.titre), c.attendu);
        EXPECT_FALSE(NomFichierLettre(c.titre).contains(QLatin1Char('/')));
    }
    // The body is RTF, where accented letters are written as hexadecimal codes: "é" as \'e9 and
    // "à" as \'e0.
    const QByteArray corps = CorpsMailLettreDiscipline(QStringLiteral("D'ARCY Zoé"));
    EXPECT_TRUE(corps.contains("de D'ARCY Zo\\'e9."));
    EXPECT_TRUE(corps.contains("relatif \\'e0 la discipline"));
    EXPECT_TRUE(corps.contains("La direction"));
    EXPECT_FALSE(corps.contains("[SignatureMail2]"));

    QTemporaryDir dir;
    const QString vide = dir.filePath("vide.pdf"), bon = dir.filePath("bon.pdf"),
                  faux = dir.filePath("faux.pdf");
    // The unnamed QFile creates an empty file and closes it at the end of the statement.
    QFile(vide).open(QIODevice::WriteOnly);
    {
        // The block closes the file, and so writes its bytes out, before VerifiePdfLettre reads
        // it.
        QFile f(bon);
        f.open(QIODevice::WriteOnly);
        f.write("%PDF-1.4\n");
    }
    {
        QFile f(faux);
        f.open(QIODevice::WriteOnly);
        f.write("<html>");
    }
    // An empty result means the file is accepted, any other text is the error. The cases refused
    // are an empty file, one that does not start like a PDF and one that does not exist.
    EXPECT_TRUE(VerifiePdfLettre(bon).isEmpty());
    EXPECT_FALSE(VerifiePdfLettre(vide).isEmpty());
    EXPECT_FALSE(VerifiePdfLettre(faux).isEmpty());
    EXPECT_FALSE(VerifiePdfLettre(dir.filePath("absent.pdf")).isEmpty());
}

} // namespace
