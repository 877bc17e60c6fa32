// The absence notices by e-mail: who receives them, what they say, and the
// wizard sending them through the communication library to the local SMTP
// peer, each final outcome logged once in the pupil's file.
#include "absences/NoticeAbsences.h"
#include "absences/tests/AbsencesFixture.h"
#include "absences/ui/Wiz_Email.h"
#include "core/CommLibrary.h"
#include "core/ui/ListRoutines.h"
#include "model/student/Class_CarteAbsence.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

using M = MessageAnswer;
using mailpeers::MailPki;
using mailpeers::SmtpPeer;

const QString kEcoleMail = QStringLiteral("secretariat@deuxrives.example");

// The pupil's identifier is part of the address, so a received message can be traced to one pupil
// and to the first or second responsable.
QString Mail1(int id)
{
    return QStringLiteral("resp1.%1@familles.example").arg(id);
}
QString Mail2(int id)
{
    return QStringLiteral("resp2.%1@familles.example").arg(id);
}

// ---------------------------------------------------------------- texts without a database

TEST(NoticeTextes, SubjectCountAndPeriodWords)
{
    // When both ends are the same day, the subject and the period text must name that day once
    // instead of giving a range.
    const TDateTime lundi = TDateTime::EncodeDate(2025, 1, 13), mardi = TDateTime::EncodeDate(2025, 1, 14);
    EXPECT_EQ(SujetNoticeAbsences(lundi, lundi), QStringLiteral("Relevé des absences du 13 janvier 2025"));
    EXPECT_EQ(SujetNoticeAbsences(lundi, mardi),
              QStringLiteral("Relevé des absences du 13 janvier 2025 au 14 janvier 2025"));
    EXPECT_EQ(TexteNombreNotices(0), QStringLiteral("d'aucun élève"));
    EXPECT_EQ(TexteNombreNotices(1), QStringLiteral("d'un élève"));
    EXPECT_EQ(TexteNombreNotices(12), QStringLiteral("de 12 élèves"));
    EXPECT_EQ(TextePeriodeNotices(lundi, lundi), QStringLiteral("le lundi 13 janvier 2025"));
    EXPECT_EQ(TextePeriodeNotices(lundi, mardi),
              QStringLiteral("du lundi 13 janvier 2025 au mardi 14 janvier 2025"));
}

// The code decides which half-days are replaced by words: 0 none, 1 the morning, 2 the afternoon,
// 3 both. Absent periods outside a replaced half-day are still named one by one.
TEST(NoticeTextes, DayDetailNamesTheHalfDaysAndThePeriods)
{
    TReglesAbsences r;
    // Periods 1 to 5 form the morning and 6 to 8 the afternoon. With code 1, period 8 lies outside
    // the morning and is named after it; with code 2, period 2 comes before the afternoon and is
    // named first.
    r.periodes = 8;
    r.finMatin = 5;
    r.debutApresMidi = 6;
    struct Cas
    {
        int code;
        QList<int> periodes;
        const char *texte;
    };
    const Cas cas[] = {
        {0, {2, 3}, "en 2e heure, 3e heure"},
        {0, {1, 6}, "en 1re heure, 6e heure"},
        {0, {1, 3, 4}, "en 1re heure, 3e heure, 4e heure"},
        {0, {7}, "en 7e heure"},
        {1, {1, 2, 3, 4, 5}, "l'avant midi"},
        {1, {1, 2, 3, 4, 5, 8}, "l'avant midi, 8e heure"},
        {2, {6, 7, 8}, "l'après midi"},
        {2, {2, 6, 7, 8}, "en 2e heure, l'après midi"},
        {3, {1, 2, 3, 4, 5, 6, 7, 8}, "Toute la journée"},
    };
    // "lundi 13 janvier" has 16 characters, so five spaces bring it to 21 before the " : " that
    // precedes the detail.
    for (const Cas &c : cas) {
        TJourCarteAbsence jour;
        jour.Date = TDateTime::EncodeDate(2025, 1, 13);
        jour.Code = c.code;
        // Periodes is indexed by the period number itself, counted from 1, with no shift.
        for (int p : c.periodes)
            jour.Periodes[size_t(p)] = true;
        EXPECT_EQ(DetailJourNotice(jour, r), QString::fromUtf8(c.texte)) << c.texte;
        // The date padded to 21 characters after four spaces.
        EXPECT_EQ(LigneJourNotice(jour, r),
                  QStringLiteral("    lundi 13 janvier      : ") + QString::fromUtf8(c.texte));
    }
}

// ---------------------------------------------------------------- the demo school

// The school's mail settings point at the SMTP peer over TLS, trusted
// through the library's settings file.
class NoticeDb : public AbsencesDb
{
protected:
    // The certificates and the peer are made once and shared by the tests of the suite. The PKI
    // comes first because the peer is started with its certificate and key paths.
    static void SetUpTestSuite()
    {
        pki = new MailPki;
        peer = new SmtpPeer(
            {QStringLiteral("tls:tls:") + pki->Cert("server") + QLatin1Char(':') + pki->Key("server")});
    }
    static void TearDownTestSuite()
    {
        // The peer goes before the PKI, since it was started with files that the PKI provides.
        delete peer;
        delete pki;
        peer = nullptr;
        pki = nullptr;
    }

    // Brings each test to the same start: mail settings written, global parameters set, no library
    // loaded, no address in the database, year loaded and peer emptied. A test then adds just the
    // addresses and absences it needs.
    NoticeDb()
    {
        {
            // The inner block ends the life of the QSettings object, which writes comm.ini to disk
            // before the environment variable points to it.
            QSettings s(m_reglages.filePath(QStringLiteral("comm.ini")), QSettings::IniFormat);
            s.setValue(QStringLiteral("Tls/CaFile"), pki->CaFile());
            s.setValue(QStringLiteral("Reseau/DelaiConnexion"), 5);
            s.setValue(QStringLiteral("Reseau/DelaiTotal"), 30);
        }
        qputenv("QUIO_COMM_SETTINGS", m_reglages.filePath(QStringLiteral("comm.ini")).toLocal8Bit());
        GlobalParams.SIEL_MAIL = true;
        GlobalParams.SMTP_SRV = QStringLiteral("127.0.0.1");
        GlobalParams.SMTP_PORT = peer->Port(QStringLiteral("tls"));
        GlobalParams.SMTP_USER = QString::fromUtf8(SmtpPeer::kUser);
        GlobalParams.SMTP_PASS = QString::fromUtf8(SmtpPeer::kPassword);
        GlobalParams.SMTP_TLS = true;
        GlobalParams.EMAIL_RSPN = kEcoleMail;
        GlobalParams.EMAIL_SNDR = QStringLiteral("Secrétariat des Deux Rives");
        GlobalParams.LOCA_ECOLE = QStringLiteral("Namur");
        // Set again for each test because the parameters are global and one test lowers this limit
        // to 0.
        GlobalParams.MAXDEMIJOU = 10;
        GlobalVar.CommLibrary = nullptr;
        SetCommLibraryFolderForTests(QString());
        // No WHERE clause: the demo addresses are all blanked, so the wizard can list just the
        // pupils given an address through SetMails(). The exact lists compared below depend on it.
        Execute(QStringLiteral(
            "UPDATE ADRESSE SET MAIL = '', RESPONSABLE2_MAIL = '', FLG_RESPONSABLE2_MAIL = 0"));
        ecole = LoadYear();
        // The peer is shared, so messages and events left by an earlier test are taken out here;
        // the tests compare complete lists and counts.
        peer->Take();
        peer->TakeEvents();
    }
    ~NoticeDb() override
    {
        // The wizard holds a plain pointer to the school and sends through the library, so it is
        // destroyed before the library is unloaded and before the school goes.
        wizard.reset();
        if (GlobalVar.CommLibrary)
            UnloadCommLibrary(GlobalVar.CommLibrary);
        GlobalVar.CommLibrary = nullptr;
        qunsetenv("QUIO_COMM_SETTINGS");
    }

    static void Execute(const QString &sql)
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        q.ExecSQL();
    }
    // Changes the database row and not the pupils already loaded, so the tests call LoadYear()
    // afterwards. A flag2 of 0 means that the second responsable takes no mail, even if an address
    // is stored.
    static void SetMails(int eleveId, const QString &mail1, const QString &mail2, int flag2 = 1)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE ADRESSE SET MAIL = :sM1, RESPONSABLE2_MAIL = :sM2, "
                                   "FLG_RESPONSABLE2_MAIL = :iF WHERE ELEVE_ID = :iId"));
        q.ParamByName(QStringLiteral("sM1")).SetAsString(mail1);
        q.ParamByName(QStringLiteral("sM2")).SetAsString(mail2);
        q.ParamByName(QStringLiteral("iF")).SetAsInteger(flag2);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(eleveId);
        q.ExecSQL();
    }
    // Present minors of the year, in class order, of that sex code ("" any):
    // their identifiers, which outlive a reload of the year.
    QList<int> Mineurs(const QString &sexe = QString())
    {
        // Pupils who have left and pupils of age are skipped. The stored sex code is put in upper
        // case before the comparison, so the argument must be in upper case too.
        QList<int> out;
        for (int c = 0; c < ecole->NbClasses(); ++c)
            for (int i = 0; i < ecole->GetClasse(c)->NbEleves(); ++i)
                if (TEleve *e = ecole->GetClasse(c)->GetEleve(i);
                    e && !e->FlgSortie && !e->IsMajeur() &&
                    (sexe.isEmpty() || e->GetInfo().SEXE_TYPE.toUpper() == sexe))
                    out << e->ELEVE_ID;
        return out;
    }
    // The pointer belongs to the current school. Assigning a new LoadYear() to ecole destroys the
    // old pupils, so look the pupil up again by identifier after a reload.
    TEleve *E(int id) const { return ecole->GetEleveById(id); }
    // Heading and text are joined without a separator, so a search can match a phrase that runs
    // from one into the other.
    static QString Texte(const std::vector<TLigneNotice> &lignes)
    {
        QStringList t;
        for (const TLigneNotice &l : lignes)
            t << l.Entete + l.Texte;
        return t.join(QLatin1Char('\n'));
    }
    // The document log's e-mail rows: pupil -> (subject, status or -1 for none).
    static QList<std::tuple<int, QString, int>> Journal()
    {
        // Ordering by the row identifier lets the tests compare the log with the order of sending.
        // A NULL status becomes -1 to keep it apart from a stored 0: a sent notice has NULL, an
        // abandoned one has 0.
        QList<std::tuple<int, QString, int>> out;
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT ELEVEID, NOM_DOCUMENT, SMS_STATUS FROM DOCUMENT_ELEVE WHERE "
                                   "TYPE_COMMUNIC = 3 ORDER BY DOCUMENT_ELEVE_ID"));
        for (q.Open(); !q.Eof(); q.Next())
            out.append({q.Fields(0).AsInteger(), q.Fields(1).AsString(),
                        q.Fields(2).IsNull() ? -1 : q.Fields(2).AsInteger()});
        return out;
    }

    // Opens the wizard on the given period and moves it to the pupils page. The dates are set
    // before Suivant(), so that the page is reached with the period already chosen. ASSERT_EQ
    // requires a function that returns nothing.
    void Ouvre(TDateTime debut, TDateTime fin)
    {
        wizard = std::make_unique<TWizEmail>();
        wizard->Init(ecole.get(), nullptr, nullptr);
        wizard->show();
        wizard->dtDebut->setDate(debut.ToDate());
        wizard->dtFin->setDate(fin.ToDate());
        wizard->Suivant();
        ASSERT_EQ(wizard->PageIndex(), TWizEmail::PageEleves);
    }
    // Finds the row by the pupil object attached to it rather than by its text, and returns null
    // when the pupil is not listed.
    QTreeWidgetItem *Ligne(const TEleve *e) const
    {
        for (int i = 0; i < wizard->ListView1->topLevelItemCount(); ++i)
            if (ItemObject(wizard->ListView1->topLevelItem(i)) == e)
                return wizard->ListView1->topLevelItem(i);
        return nullptr;
    }
    static void Capture(QWidget *w, const QString &nom)
    {
        QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
        w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR) + QLatin1Char('/') + nom);
    }

    static inline MailPki *pki = nullptr;
    static inline SmtpPeer *peer = nullptr;
    // Holds comm.ini; the directory is deleted with the fixture, so each test has its own settings
    // file.
    QTemporaryDir m_reglages;
    std::unique_ptr<TEcole> ecole;
    // Declared after ecole, so that even without the explicit reset it would be destroyed before
    // the school it points to.
    std::unique_ptr<TWizEmail> wizard;
    const TDateTime lundi = TDateTime::EncodeDate(2025, 1, 13);
    const TDateTime mardi = TDateTime::EncodeDate(2025, 1, 14);
};

// Each case uses its own pupil, hence the five minors required. The addresses go from the database
// through CollectRecipients() and PlanEnvoiNotices(), and the planned sends must match in number
// and order.
TEST_F(NoticeDb, RecipientsOneOrTwoAddressesEachOnce)
{
    const QList<int> e = Mineurs();
    ASSERT_GE(e.size(), 5);
    struct Cas
    {
        const char *nom;
        QString mail1, mail2;
        int flag;
        bool coche;
        QStringList adresses;
    };
    const QString a = QStringLiteral("a@familles.example"), b = QStringLiteral("b@familles.example");
    const Cas cas[] = {
        {"two addresses", a, b, 1, true, {a, b}},
        {"second address only", QString(), b, 1, true, {b}},
        {"the same address twice", a, a, 1, true, {a}},
        {"second responsable takes no mail", a, b, 0, true, {a}},
        {"not ticked", a, b, 1, false, {}},
    };
    for (int i = 0; i < int(std::size(cas)); ++i) {
        const Cas &c = cas[i];
        SCOPED_TRACE(c.nom);
        SetMails(e[i], c.mail1, c.mail2, c.flag);
        ecole = LoadYear();
        // Looked up after the reload, because the pupils of the previous case's school no longer
        // exist.
        TEleve *eleve = E(e[i]);
        // The first address is not passed and has to come from the pupil; the second is passed
        // only if its flag is 1. With the same address in both places a single send is expected,
        // and an unticked pupil yields none.
        const QList<TDestinataireNotice> paires =
            CollectRecipients({{eleve, c.flag == 1 ? c.mail2 : QString(), c.coche}});
        for (const TDestinataireNotice &p : paires) {
            EXPECT_EQ(p.Eleve, eleve);
            EXPECT_EQ(p.Nom, eleve->GetNomMajuscule());
        }
        QStringList adresses;
        for (const TEnvoiNotice &envoi : PlanEnvoiNotices(paires))
            adresses << envoi.Adresse;
        EXPECT_EQ(adresses, c.adresses);
    }
}

TEST_F(NoticeDb, TheNoticeReadsLikeTheCard)
{
    const QList<int> g = Mineurs(QStringLiteral("M"));
    const QList<int> f = Mineurs(QStringLiteral("F"));
    ASSERT_GE(g.size(), 3);
    ASSERT_GE(f.size(), 1);
    // These pointers are valid until the year is reloaded further down; after that the test works
    // from the identifiers in g.
    const QList<TEleve *> garcons{E(g[0]), E(g[1]), E(g[2])};
    const QList<TEleve *> filles{E(f[0])};
    ASSERT_GE(garcons.size(), 3);
    ASSERT_GE(filles.size(), 1);
    // Deleting first leaves exactly one row for this code, whose text must then appear in each
    // notice.
    Execute(QStringLiteral("DELETE FROM CARTE_ABSENCE WHERE CODE_DOC = 'EMLABS_CPL'"));
    Execute(QStringLiteral(
        "INSERT INTO CARTE_ABSENCE (CODE_DOC, CONTENU) VALUES ('EMLABS_CPL', 'Merci de justifier.')"));
    struct Cas
    {
        const char *nom;
        TEleve *eleve;
        TDateTime fin;
        std::vector<std::pair<TDateTime, std::vector<int>>> absences;
        QStringList attendus;
        QStringList absents; // texts that must not appear
    };
    // A whole day counts as 2 half-days and gives the plural. Periods 6 to 8 make 1 half-day and
    // the singular, so "demi-jours" must not appear. Periods 2 and 3, then 1 and 6, fill no
    // half-day, so the ATTENTION line is missing.
    const Cas cas[] = {
        {"one day, a whole day",
         garcons[0],
         lundi,
         {{lundi, {1, 2, 3, 4, 5, 6, 7, 8}}},
         {"CARTE D'ABSENCE", "Madame, Monsieur,", "Notre relevé d'absences de la journée du 13 janvier 2025",
          " s'est absenté ce :", "    lundi 13 janvier      : Toute la journée",
          "ATTENTION : A ce jour, " + garcons[0]->PRENOM + " compte 2 demi-jours d'absences injustifiées.",
          "Namur, le 15 janvier 2025"},
         {"aux dates suivantes"}},
        {"two days, periods only",
         filles[0],
         mardi,
         {{lundi, {2, 3}}, {mardi, {1, 6}}},
         {"Notre relevé d'absences pour la période du 13 janvier 2025 au 14 janvier 2025",
          " s'est absentée aux dates suivantes :", "    lundi 13 janvier      : en 2e heure, 3e heure",
          "    mardi 14 janvier      : en 1re heure, 6e heure"},
         {"ATTENTION : "}},
        {"one half-day",
         garcons[1],
         mardi,
         {{mardi, {6, 7, 8}}},
         {"ATTENTION : A ce jour, " + garcons[1]->PRENOM + " compte 1 demi-jour d'absences injustifiées.",
          "    mardi 14 janvier      : l'après midi"},
         {"demi-jours"}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        for (const auto &[jour, periodes] : c.absences)
            AddPeriods(c.eleve->ELEVE_ID, jour, periodes, kAbsent);
        // The year was loaded before these periods were inserted. Releasing the pupil's absences
        // makes the notice come from the new rows and not from absences held since earlier.
        c.eleve->ReleaseAbsences();
        const QString texte = Texte(BuildMessage(*ecole, *c.eleve, lundi, c.fin, TCarteAbsence(), true));
        const QString nom = c.eleve->GetNomMajuscule() + QLatin1Char(' ') + c.eleve->PRENOM;
        EXPECT_TRUE(texte.contains(QStringLiteral("Concerne:  ") + nom + QStringLiteral(", ") +
                                   c.eleve->Classe->GetLibelle()))
            << texte.toStdString();
        EXPECT_TRUE(texte.contains(QStringLiteral("Merci de justifier.")));
        for (const QString &a : c.attendus)
            EXPECT_TRUE(texte.contains(a)) << a.toStdString() << "\n" << texte.toStdString();
        for (const QString &a : c.absents)
            EXPECT_FALSE(texte.contains(a)) << a.toStdString();
    }
    EXPECT_TRUE(boxes.Shown().isEmpty());

    // Nothing in the period: the box, and no notice.
    boxes.Script(M::Ok);
    // The third boy was given no absence above. The answer to the box is scripted before this
    // call, since the box opens during it.
    EXPECT_TRUE(BuildMessage(*ecole, *garcons[2], lundi, mardi, TCarteAbsence(), true).empty());
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().first().text, kNoticeVide);

    // A blank first name: the last name in the notice, the pupil untouched.
    Execute(QStringLiteral("UPDATE ELEVES SET PRENOM = '' WHERE ELEVE_ID = %1").arg(g[2]));
    // Replaces the whole school, which leaves garcons, filles and the cases pointing to destroyed
    // pupils. The pupil is therefore fetched again from the identifier.
    ecole = LoadYear();
    TEleve *sansPrenom = E(g[2]);
    AddPeriods(sansPrenom->ELEVE_ID, lundi, {1}, kAbsent);
    const QString texte = Texte(BuildMessage(*ecole, *sansPrenom, lundi, lundi, TCarteAbsence(), true));
    const QString nom = sansPrenom->GetNomMajuscule();
    // The first letter of the name decides the French elision: "qu'" before a vowel or H,
    // otherwise "que ". The expected sentence is built from the demo data, so the test does not
    // depend on which pupil is third.
    const bool voyelle = QStringLiteral("AEHIOU").contains(nom.at(0));
    EXPECT_TRUE(texte.contains((voyelle ? QStringLiteral("indique qu'") : QStringLiteral("indique que ")) +
                               nom + QStringLiteral(" s'est absenté ce :")))
        << texte.toStdString();
    EXPECT_TRUE(sansPrenom->PRENOM.isEmpty());

    // The year's excused half-days reached: the red warning.
    const QString mot = QStringLiteral("Les absences mentionnées ne peuvent plus être justifiées par un mot "
                                       "d'excuse écrit.");
    // This text was built with the limit at 10, so the warning is missing. With the limit at 0 it
    // is reached at once and the same notice must contain it.
    EXPECT_FALSE(texte.contains(mot));
    GlobalParams.MAXDEMIJOU = 0;
    const std::vector<TLigneNotice> rouge =
        BuildMessage(*ecole, *sansPrenom, lundi, lundi, TCarteAbsence(), true);
    // The comparison is for equality, so the warning has to be a line of its own; its colour and
    // weight are then checked on that line.
    const auto it =
        std::find_if(rouge.begin(), rouge.end(), [&](const TLigneNotice &l) { return l.Texte == mot; });
    ASSERT_NE(it, rouge.end());
    EXPECT_EQ(it->Couleur, QColor(Qt::red));
    EXPECT_TRUE(it->Gras);
}

// Follows a sending from the address rows to the log. Pupils 0 to 2 can be notified, pupil 3 has
// an address but no absence, and pupil 4 an absence but no address, so three pupils are listed.
TEST_F(NoticeDb, TheWizardSendsOneNoticePerAddressAndLogsWhatThePeerReceived)
{
    const QList<int> e = Mineurs();
    ASSERT_GE(e.size(), 5);
    // Two addresses; the second only; the same twice; an address without absence.
    SetMails(e[0], Mail1(e[0]), Mail2(e[0]));
    SetMails(e[1], QString(), Mail2(e[1]));
    SetMails(e[2], Mail1(e[2]), Mail1(e[2]));
    SetMails(e[3], Mail1(e[3]), QString());
    // Absent without address, and absent but justified.
    for (int i : {0, 1, 2, 4})
        AddPeriods(e[i], lundi, {1, 2}, kAbsent);
    SetMails(e[4], QString(), QString(), 0);
    ecole = LoadYear();
    Ouvre(lundi, mardi);

    QList<int> listes;
    for (int i = 0; i < wizard->ListView1->topLevelItemCount(); ++i)
        listes << static_cast<const TEleve *>(ItemObject(wizard->ListView1->topLevelItem(i)))->ELEVE_ID;
    // The list must keep the class order in which Mineurs() returned the pupils.
    EXPECT_EQ(listes, (QList<int>{e[0], e[1], e[2]}));
    QTreeWidgetItem *premier = Ligne(E(e[0]));
    ASSERT_NE(premier, nullptr);
    EXPECT_EQ(premier->text(2), Mail1(e[0]));
    EXPECT_EQ(premier->text(3), Mail2(e[0]));

    wizard->btnSelectAllClick();
    wizard->Suivant();
    ASSERT_EQ(wizard->PageIndex(), TWizEmail::PageFin);
    // This counts pupils and not messages: 3 pupils here, though 4 notices will leave because the
    // first has two addresses.
    EXPECT_EQ(wizard->lblNombre->text(), QStringLiteral("de 3 élèves"));
    EXPECT_EQ(wizard->lblPeriodeChoisie->text(),
              QStringLiteral("du lundi 13 janvier 2025 au mardi 14 janvier 2025"));
    Capture(wizard.get(), QStringLiteral("assistant-absences-courriel.png"));
    // With the box cleared the wizard stays open after sending, which lets the progress bar be
    // read afterwards.
    wizard->chkFermer->setChecked(false);

    // The peer and the log are read right after this call, so it must not return before the
    // sending is over.
    wizard->wmWizard1Finish();
    EXPECT_TRUE(boxes.Shown().isEmpty());
    EXPECT_TRUE(wizard->isVisible()); // the close box was cleared
    EXPECT_EQ(wizard->pbEnvoi->value(), wizard->pbEnvoi->maximum());

    const QString sujet = QStringLiteral("Relevé des absences du 13 janvier 2025 au 14 janvier 2025");
    const QList<QJsonObject> recus = peer->Take();
    QStringList destinataires;
    for (const QJsonObject &m : recus) {
        destinataires << m.value(QStringLiteral("to")).toString();
        EXPECT_EQ(m.value(QStringLiteral("subject")).toString(), sujet);
        EXPECT_EQ(m.value(QStringLiteral("mail_from")).toString(), kEcoleMail);
        bool html = false;
        // Looks for the HTML part among the parts of the message. The searched text stops before
        // the apostrophe of the heading, so it matches whether or not the HTML escapes that
        // character.
        for (const QJsonValue &p : m.value(QStringLiteral("parts")).toArray())
            if (p.toObject().value(QStringLiteral("type")).toString() == QLatin1String("text/html"))
                html =
                    p.toObject().value(QStringLiteral("text")).toString().contains(QStringLiteral("CARTE D"));
        EXPECT_TRUE(html);
    }
    // Two messages for the first pupil, one to the second address of the next, and one for the
    // address stored twice: 2 + 1 + 1 = 4, in list order.
    EXPECT_EQ(destinataires, (QStringList{Mail1(e[0]), Mail2(e[0]), Mail2(e[1]), Mail1(e[2])}));
    // One "sent" row per message received, in the same order.
    const QList<std::tuple<int, QString, int>> attendu{
        {e[0], sujet, -1}, {e[0], sujet, -1}, {e[1], sujet, -1}, {e[2], sujet, -1}};
    EXPECT_EQ(Journal(), attendu);
}

TEST_F(NoticeDb, ARefusedAddressIsRetriedThenAbandonedAndLoggedOnceAsFailed)
{
    const QList<int> e = Mineurs();
    ASSERT_GE(e.size(), 2);
    // The peer is expected to turn this recipient down at the RCPT command, so the failure comes
    // after the connection and login have worked.
    const QString refuse = QStringLiteral("famille@refuse.test");
    SetMails(e[0], refuse, QString(), 0);
    SetMails(e[1], Mail1(e[1]), QString(), 0);
    for (int i : {0, 1})
        AddPeriods(e[i], lundi, {3}, kAbsent);
    ecole = LoadYear();
    Ouvre(lundi, lundi);
    wizard->btnSelectAllClick();
    wizard->Suivant();
    EXPECT_EQ(wizard->lblPeriodeChoisie->text(), QStringLiteral("le lundi 13 janvier 2025"));

    // Answers are used in the order scripted: the first failure leads to a second attempt, the
    // second failure ends the whole sending. That makes two boxes in all.
    boxes.Script(M::Yes); // try again
    boxes.Script(M::No);  // give up
    wizard->wmWizard1Finish();
    ASSERT_EQ(boxes.Shown().size(), 2);
    for (const MessageRequest &b : boxes.Shown()) {
        EXPECT_EQ(b.buttons, MessageButtons::YesNo);
        EXPECT_TRUE(b.text.startsWith(
            QStringLiteral("Une erreur s'est produite pendant l'envoi des e-mail (Message : ")));
        EXPECT_TRUE(b.text.endsWith(QStringLiteral(").\r\nSouhaitez-vous recommencer l'envoi ?")));
    }
    // Two attempts reached the peer's RCPT, nothing was delivered, the next
    // pupil was not tried.
    int rcpt = 0;
    // Other events of the sessions are ignored. One first attempt and one retry give 2, and the
    // address check shows that the second pupil's address never reached the peer.
    for (const QJsonObject &ev : peer->TakeEvents())
        if (ev.value(QStringLiteral("event")).toString() == QLatin1String("rcpt")) {
            ++rcpt;
            EXPECT_EQ(ev.value(QStringLiteral("address")).toString(), refuse);
        }
    EXPECT_EQ(rcpt, 2);
    EXPECT_TRUE(peer->Take().isEmpty());
    // One row for the abandoned address, status 0 (a sent one has none),
    // none for the pupil never tried.
    const QList<std::tuple<int, QString, int>> attendu{
        {e[0], QStringLiteral("Relevé des absences du 13 janvier 2025"), 0}};
    // Two failed attempts still give a single row, because the outcome is logged when the address
    // is abandoned and not at each failure.
    EXPECT_EQ(Journal(), attendu);
    // The press-Finish line is back, the progress hidden, the wizard open.
    EXPECT_FALSE(wizard->lblAppuyer->isHidden());
    // isHidden() reads the widget's own hidden state, so the check does not depend on which page
    // or window is being shown.
    EXPECT_TRUE(wizard->pbEnvoi->isHidden());
    EXPECT_TRUE(wizard->isVisible());
}

// Nobody has an address at this point, so the list is empty, yet Suivant() must still reach the
// end page.
TEST_F(NoticeDb, CancelOnTheEndPageAlwaysCloses)
{
    Ouvre(lundi, lundi);
    wizard->Suivant();
    ASSERT_EQ(wizard->PageIndex(), TWizEmail::PageFin);
    EXPECT_EQ(wizard->lblNombre->text(), QStringLiteral("d'aucun élève"));
    wizard->chkFermer->setChecked(false);
    // Closing otherwise is refused while the box is cleared.
    wizard->close();
    EXPECT_TRUE(wizard->isVisible());
    // Unlike close(), the cancel button gets past the cleared box: the box is ticked again, the
    // dialog ends as rejected, and nothing is sent or logged.
    wizard->btnAnnuler->click();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    EXPECT_TRUE(wizard->chkFermer->isChecked());
    EXPECT_TRUE(peer->Take().isEmpty());
    EXPECT_TRUE(Journal().isEmpty());
}

} // namespace
