// The scanning desk docked from "Sortie Livre" and "Entrée Livre" in a
// librarian's session: pupils found by registration number, card, name or a
// copy held; copies lent with their bill and taken back with its removal;
// the keys, the loan document and the payment status.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/SystemActions.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "library/Class_Bibliotheque.h"
#include "library/LibrarySchema.h"
#include "library/PretLivre.h"
#include "library/ui/Frm_SortieLivre.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace sortie_livre_test {

// The year is named by the calendar year it starts in: 2024 is the one the printed document calls
// "Année scolaire 2024-2025", and the fixed clock below falls inside it.
constexpr int kAnneeSlt = 2024;

// A Caps Lock key held in memory. The window reads and sets it through the base class, so a test
// can compare both the present state and the sequence of changes that led to it.
class SltClavier : public TCapsLockKeyboard
{
public:
    std::optional<bool> IsOn() override { return etat; }
    bool Set(bool on) override
    {
        // A request is recorded even when the key is already in the wanted state, so a needless
        // second call would show up as an extra entry.
        etat = on;
        changes << on;
        return true;
    }
    bool etat = false;
    QList<bool> changes;
};

// The documents printed while it lives: title and page texts.
struct SltImpressions
{
    // One entry per printed document, its pages flattened into one list of texts in page order.
    QList<QPair<QString, QStringList>> documents;
    SltImpressions()
    {
        // The handler captures `this`, so the object must stay where it was built for as long as
        // the handler is installed.
        SetReportPrintHandler([this](TReportDocument &document) {
            QStringList textes;
            for (const TReportPage &page : document.Pages())
                textes << page.Texts();
            documents.append({document.JobTitle(), textes});
            return true;
        });
    }
    // This puts back no handler at all rather than an earlier one, so two of these objects must
    // not be nested: the end of the inner one would silence the outer.
    ~SltImpressions() { SetReportPrintHandler(nullptr); }
};

// Every box recorded; information boxes answered OK, questions from the script.
class SltBoites : public ScopedMessageResponder
{
public:
    explicit SltBoites(std::initializer_list<MessageAnswer> questions = {}) : m_questions(questions) {}
    MessageAnswer Answer(const MessageRequest &box) override
    {
        // Recorded before any answer is chosen, so a question that throws below is still in the
        // list.
        m_shown.append(box);
        if (box.buttons != MessageButtons::YesNo)
            return MessageAnswer::Ok;
        // A Yes/No box the test did not foresee raises an error instead of receiving an invented
        // answer.
        if (m_questions.isEmpty())
            throw Exception(QStringLiteral("Question inattendue : ") + box.text);
        // Answers are used up in the order given. Nothing checks for leftovers, so a test must
        // also compare the boxes shown.
        return m_questions.takeFirst();
    }
    const QList<MessageRequest> &Shown() const { return m_shown; }

private:
    QList<MessageAnswer> m_questions;
    QList<MessageRequest> m_shown;
};

// The order of appearance is kept, so one comparison checks which boxes came, how many there were
// and in what sequence.
QStringList SltTextes(const QList<MessageRequest> &boites)
{
    QStringList t;
    for (const MessageRequest &b : boites)
        t << b.text;
    return t;
}

// Reads the top-level rows as the list orders them; child rows are not visited.
QStringList SltColonne(const QTreeWidget *liste, int colonne)
{
    QStringList t;
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        t << liste->topLevelItem(i)->text(colonne);
    return t;
}

// Takes just the first value the query gives, be it a count or, as in the return desk's test, an
// identifier.
int SltNombre(const QString &sql)
{
    return FirstValue(sql).toInt();
}

// Gives each test its own database, a fixed clock, two known pupils, A and B, and three books. The
// main window is left closed: a test opens it through Ouvre, or by itself when loans must exist
// before the desk is docked.
class FenetreSortieLivre : public ::testing::Test
{
protected:
    FenetreSortieLivre() : clavierActif(clavier)
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        RegisterLibrarySchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({4, 0, kAnneeSlt});
        // The tests change the card mode, the school's name and town and the fee setting. The copy
        // taken here lets the destructor undo that for the next test.
        saved = GlobalParams;
        // The loan dates in the list (15/10/2024) and the date line of the document (15 octobre
        // 2024) both come from this instant.
        Clock::SetFixed(TDateTime::EncodeDateTime(2024, 10, 15, 14, 35, 0));
        a = school.studentIds.at(0);
        b = school.studentIds.at(1);
        // A is registration number 7001 with card CARTE-A, B is 7002 with CARTE-B. The tests type
        // these values, so they must stay distinct.
        ExecSql(
            QStringLiteral("UPDATE ELEVES SET MATRICULE = '7001', CODE_CARTE = 'CARTE-A' WHERE ELEVE_ID = %1")
                .arg(a));
        ExecSql(
            QStringLiteral("UPDATE ELEVES SET MATRICULE = '7002', CODE_CARTE = 'CARTE-B' WHERE ELEVE_ID = %1")
                .arg(b));
        // Written as the program, before anyone logs in.
        TBibliotheque bib;
        // Atlas alone has Achat set and a price, 12.50. The exercise book alone is marked
        // NonRepris. The copy counts, 3, 2 and 1, bound the valid arguments of Ex for each title.
        atlas = Livre(bib, "Atlas du monde", 3, true, 12.5);
        prince = Livre(bib, "Le Petit Prince", 2, false, 0);
        cahier = Livre(bib, "Cahier d'exercices", 1, false, 0, true);
        InstallSortieLivreCommands();
    }
    ~FenetreSortieLivre() override
    {
        // The window goes first, while the commands, the clock, the parameters and the user it was
        // opened with are still in place.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnSortieLivre"));
        UnregisterModuleCommand(QStringLiteral("btnEntreeLivre"));
        Clock::Reset();
        GlobalParams = saved;
        CurrentUser = TUser();
    }

    // Saves one book with `n` copies and returns the reference from which Ex builds copy numbers.
    // The object is handed to `bib` and still used afterwards, so it must not be deleted here.
    static QString Livre(TBibliotheque &bib, const char *titre, int n, bool achat, double prix,
                         bool nonRepris = false)
    {
        auto *l = new TLivre;
        l->Titre = QString::fromUtf8(titre);
        l->Achat = achat;
        l->Prix = Currency::FromDouble(prix);
        l->NonRepris = nonRepris;
        bib.Add(l);
        l->SetNombreExemplaires(n);
        // A fatal ASSERT works only in functions returning void, hence the EXPECT in this one.
        EXPECT_TRUE(bib.Save());
        return l->GetNumeroReference();
    }
    static QString Ex(const QString &reference, int k) { return NumeroExemplaire(reference, k); }

    // Opens the session on the first call and reuses it later, so a test may create `main`
    // beforehand. The result is null when the command is missing or the docked form is of another
    // type; callers check it before going on.
    TFrmSortieLivre *Ouvre(const char *commande)
    {
        if (!main)
            main = OuvreSessionPrincipale(QStringLiteral("BIBLIO"), (1 << 15) - 1,
                                          ModuleIndex(QStringLiteral("Prêt du livre")), QSize(1100, 760));
        QAction *c = main->barModule->findChild<QAction *>(QString::fromUtf8(commande));
        EXPECT_NE(c, nullptr) << commande;
        if (!c)
            return nullptr;
        c->trigger();
        // Lets the events queued by the command run before the docked form is read.
        QCoreApplication::processEvents();
        return qobject_cast<TFrmSortieLivre *>(main->DockedForm());
    }
    // The text is placed in one go, replacing what was there; it is the Return key that makes the
    // window act on it.
    static void Tape(QLineEdit *champ, const QString &texte)
    {
        champ->setText(texte);
        QTest::keyClick(champ, Qt::Key_Return);
    }
    // Delivers a key the way the main window passes it on, not as typing in a field. sendEvent is
    // synchronous, which suits a message living on the stack; postEvent would take ownership of
    // it.
    void Touche(TFrmSortieLivre *f, int key)
    {
        TWindowMessage m(MSG_TOUCHE, key);
        QCoreApplication::sendEvent(f, &m);
    }
    // A loan written as another desk would, before the window reads it.
    void PreteAvant(int eleve, const QString &numero)
    {
        // The pupil comes from the session's school, so `main` must be open before this is called.
        TEleve *e = main->Ecole()->GetEleveById(eleve);
        TBibliotheque bib;
        TLivre *l = bib.FindByNumeroSerie(numero);
        // A failure here leaves this helper only; the calling test goes on.
        ASSERT_NE(l, nullptr);
        PreteExemplaire(*main->Ecole(), *l, *l->FindExemplaire(numero), *e);
        // The window works with this same pupil object, so its loans are released and the desk has
        // to read them afresh.
        e->ReleaseEmprunts();
    }

    // Declaration order matters: the scoped keyboard refers to `clavier`, and members are
    // destroyed in reverse, so `main` goes before the database in `env`.
    SltClavier clavier;
    ScopedCapsLockKeyboard clavierActif;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    TQuioGlobalParams saved;
    int a = 0, b = 0;
    // These are book references, not copy numbers; a scan field needs one passed through Ex.
    QString atlas, prince, cahier;
};

TEST_F(FenetreSortieLivre, LendingByRegistrationNumberBillsListsAndPrints)
{
    // No answer is scripted, so any Yes/No question in this test is an error.
    SltBoites boxes;
    auto *f = Ouvre("btnSortieLivre");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Sortie de livre"));
    EXPECT_FALSE(f->BitBtn1->isHidden());
    // Opening the desk switches Caps Lock on, and does so once.
    EXPECT_EQ(clavier.changes, QList<bool>{true});
    EXPECT_TRUE(f->btnCodeBarre->isChecked());

    Tape(f->edMatricule, QStringLiteral("7001"));
    TEleve *eleve = main->Ecole()->GetEleveById(a);
    // Pointers are compared: the desk must hold the session's own pupil object, not a second one
    // with the same data.
    ASSERT_EQ(f->EleveCourant(), eleve);
    EXPECT_EQ(f->cmbListeEleve->currentText(), eleve->GetNomMajuscule() + " " + eleve->PRENOM);
    EXPECT_EQ(f->edClasse->text(), eleve->Classe->GetLibelle());
    EXPECT_EQ(f->edTotLivre->text(), QStringLiteral("0"));

    // The bar code of a copy has no hyphen: the mask gives it back.
    f->edIDLivre->clear();
    // Typed key by key so that the field's mask takes part, which is what this step checks.
    QTest::keyClicks(f->edIDLivre, CodeBarreExemplaire(Ex(atlas, 1)));
    EXPECT_EQ(NumeroSaisi(f->edIDLivre), Ex(atlas, 1));
    QTest::keyClick(f->edIDLivre, Qt::Key_Return);
    Tape(f->edIDLivre, Ex(atlas, 2));
    Tape(f->edIDLivre, Ex(prince, 1));
    // Three loans raise one box. The first Atlas creates the bill; the second Atlas and Le Petit
    // Prince add no further message.
    EXPECT_EQ(SltTextes(boxes.Shown()), QStringList{MessageNouveauFrais()});
    EXPECT_EQ(SltColonne(f->lstLivre, 0), (QStringList{Ex(atlas, 1), Ex(atlas, 2), Ex(prince, 1)}));
    EXPECT_EQ(SltColonne(f->lstLivre, 1),
              (QStringList{"Atlas du monde", "Atlas du monde", "Le Petit Prince"}));
    EXPECT_EQ(f->lstLivre->topLevelItem(0)->text(2), QStringLiteral("15/10/2024"));
    EXPECT_EQ(f->edTotLivre->text(), QStringLiteral("3"));
    // An emptied masked field still contains its hyphen, so that is removed before testing for
    // emptiness.
    EXPECT_TRUE(f->edIDLivre->text().remove('-').isEmpty());
    EXPECT_EQ(SltNombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE ELEVE_ID = %1").arg(a)), 1);

    // Numbers that name no book, or a copy another desk added since the
    // book's copies were read.
    ExecSql(QStringLiteral("INSERT INTO EXEMPLAIRES (EXEMPLAIRE_ID, LIVRE_ID, NUMERO_SERIE) "
                           "SELECT 9999, LIVRE_ID, '%1' FROM EXEMPLAIRES WHERE NUMERO_SERIE = '%2'")
                .arg(Ex(prince, 9), Ex(prince, 1)));
    // The first number fails at the book. The second leads to a known book, but copy 9 went
    // straight into the table and is missing from the copies already read, hence a different
    // message.
    Tape(f->edIDLivre, QStringLiteral("999999-001"));
    Tape(f->edIDLivre, Ex(prince, 9));
    // mid(1) skips the billing message that came with the first loan.
    EXPECT_EQ(SltTextes(boxes.Shown()).mid(1),
              (QStringList{"Le numéro d'exemplaire introduit ne correspond à aucun livre.",
                           "Le numéro d'exemplaire introduit est inconnu."}));

    // Saving an image does not create its folder, so the folder is made beforehand.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    QApplication::processEvents();
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmSortieLivre.png")));

    // F3 from the main window and Print Screen in a field print the document.
    GlobalParams.NOM_ECOLE = QStringLiteral("Athénée des Tilleuls");
    // Name and town are set after the window opened, so the printed text proves they are read at
    // printing time.
    GlobalParams.LOCA_ECOLE = QStringLiteral("Namur");
    SltImpressions impressions;
    Touche(f, Qt::Key_F3);
    QTest::keyClick(f->edIDLivre, Qt::Key_Print);
    ASSERT_EQ(impressions.documents.size(), 2);
    EXPECT_EQ(impressions.documents[0].first, QStringLiteral("Sortie Livre"));
    // Joining with a bar keeps an expected text from being matched across the border of two
    // neighbouring ones.
    const QString texte = impressions.documents[0].second.join('|');
    for (const QString &attendu :
         QStringList{Ex(atlas, 1), Ex(atlas, 2), Ex(prince, 1), QStringLiteral("Le Petit Prince"),
                     QStringLiteral("Athénée des Tilleuls"), QStringLiteral("Année scolaire 2024-2025"),
                     QString(eleve->GetNomMajuscule() + " " + eleve->PRENOM),
                     QStringLiteral("Namur, le 15 octobre 2024")})
        EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n" << texte.toStdString();

    // F12 lets the pupil go.
    QTest::keyClick(f->edIDLivre, Qt::Key_F12);
    EXPECT_EQ(f->EleveCourant(), nullptr);
    EXPECT_EQ(f->lstLivre->topLevelItemCount(), 0);
    EXPECT_TRUE(f->edMatricule->text().isEmpty());
    // Without a pupil, F3 prints nothing and says nothing: still two documents, and three boxes,
    // one for the bill and two for the refused numbers.
    Touche(f, Qt::Key_F3);
    EXPECT_EQ(impressions.documents.size(), 2);
    EXPECT_EQ(boxes.Shown().size(), 3);
}

TEST_F(FenetreSortieLivre, PupilByCardNameOrCopyHeld)
{
    // Must precede the opening of the desk, whose starting mode follows it.
    GlobalParams.RFID_REPAS = true;
    SltBoites boxes;
    auto *f = Ouvre("btnSortieLivre");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->btnRFID->isChecked());
    // The desk is already open but no pupil is chosen; A's loans are read when A is found below.
    PreteAvant(a, Ex(prince, 2));

    Tape(f->edMatricule, QStringLiteral("INCONNUE"));
    EXPECT_EQ(SltTextes(boxes.Shown()), QStringList{"La numéro de carte INCONNUE est inconnu"});
    EXPECT_EQ(f->EleveCourant(), nullptr);
    Tape(f->edMatricule, QStringLiteral("CARTE-B"));
    EXPECT_EQ(f->EleveCourant(), main->Ecole()->GetEleveById(b));

    // Bar-code mode: the same field reads registration numbers.
    f->btnCodeBarre->click();
    // The very text that found B as a card is now refused, because the field is read as a
    // registration number.
    Tape(f->edMatricule, QStringLiteral("CARTE-B"));
    // value() gives an empty string when the box is missing, so the comparison fails instead of
    // reading past the end of the list.
    EXPECT_EQ(SltTextes(boxes.Shown()).value(1), QStringLiteral("Le matricule CARTE-B est inconnu"));
    Tape(f->edMatricule, QStringLiteral("7002"));
    EXPECT_EQ(f->EleveCourant(), main->Ecole()->GetEleveById(b));

    // F11 from a field, then the copy A holds.
    QTest::keyClick(f->edMatricule, Qt::Key_F11);
    EXPECT_EQ(f->EleveCourant(), nullptr);
    // Copy 1 exists but nobody holds it; copy 2 is the one lent to A above.
    Tape(f->edEleveByLivre, Ex(prince, 1));
    EXPECT_EQ(SltTextes(boxes.Shown()).value(2),
              QStringLiteral("Ce numéro d'exemplaire n'est pas attribué à un élève."));
    Tape(f->edEleveByLivre, Ex(prince, 2));
    EXPECT_EQ(f->EleveCourant(), main->Ecole()->GetEleveById(a));
    EXPECT_EQ(SltColonne(f->lstLivre, 0), QStringList{Ex(prince, 2)});
    EXPECT_TRUE(NumeroSaisi(f->edEleveByLivre).isEmpty());

    // The name list: a completed name lets A go, Enter takes the pupil it names.
    const TEleve *eb = main->Ecole()->GetEleveById(b);
    // The line edit works with its completer while it has the focus, so the list is activated and
    // focused before the keys are sent.
    f->cmbListeEleve->activateWindow();
    f->cmbListeEleve->setFocus();
    f->cmbListeEleve->lineEdit()->clear();
    // The last letter is left out, so a full name in the list can only come from completion.
    QTest::keyClicks(f->cmbListeEleve->lineEdit(), eb->GetNomPrenom().chopped(1));
    // A is dropped as soon as the name changes, yet B is not taken before Enter. In between the
    // desk has no pupil and an empty list.
    EXPECT_EQ(f->EleveCourant(), nullptr);
    EXPECT_EQ(f->lstLivre->topLevelItemCount(), 0);
    EXPECT_EQ(f->cmbListeEleve->currentText(), eb->GetNomPrenom());
    QTest::keyClick(f->cmbListeEleve->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(f->EleveCourant(), eb);
    EXPECT_EQ(f->edMatricule->text(), QStringLiteral("7002"));
    EXPECT_EQ(boxes.Shown().size(), 3);

    // Every other way of letting the pupil go: the main window's F11 and
    // F12, F12 in the loans' list, the tool button.
    const std::function<void()> lachers[] = {[&] { Touche(f, Qt::Key_F11); }, [&] { Touche(f, Qt::Key_F12); },
                                             [&] { QTest::keyClick(f->lstLivre, Qt::Key_F12); },
                                             [&] { f->btnNouvelEleve->click(); }};
    // A is chosen again in each round, so every way of letting go starts from a pupil with one
    // loan listed and really has something to clear.
    for (const auto &lacher : lachers) {
        Tape(f->edMatricule, QStringLiteral("7001"));
        ASSERT_EQ(f->lstLivre->topLevelItemCount(), 1);
        lacher();
        EXPECT_EQ(f->EleveCourant(), nullptr);
        EXPECT_EQ(f->lstLivre->topLevelItemCount(), 0);
        EXPECT_TRUE(f->cmbListeEleve->currentText().isEmpty());
    }
    EXPECT_EQ(boxes.Shown().size(), 3);
}

TEST_F(FenetreSortieLivre, RefusalsAtTheLendingDesk)
{
    SltBoites boxes;
    auto *f = Ouvre("btnSortieLivre");
    ASSERT_NE(f, nullptr);
    PreteAvant(b, Ex(prince, 1));
    ExecSql(QStringLiteral("UPDATE EXEMPLAIRES SET FLG_OBSOLETE = 1 WHERE NUMERO_SERIE = '%1'")
                .arg(Ex(prince, 2)));
    // Read again: the withdrawal came after the window opened.
    main->UndockModuleForm();
    // The old form was undocked, so the pointer is replaced before any further use.
    f = Ouvre("btnSortieLivre");

    // No pupil: the scan only names the book.
    Tape(f->edIDLivre, Ex(atlas, 1));
    EXPECT_EQ(f->edTitreLivre->text(), QStringLiteral("Atlas du monde"));
    // The single row is B's loan from the set-up: a scan without a pupil writes nothing.
    EXPECT_EQ(SltNombre(QStringLiteral("SELECT COUNT(*) FROM EMPRUNT_LIVRE")), 1);

    Tape(f->edMatricule, QStringLiteral("7001"));
    // The two copies are refused for different reasons: the first is out with B, the second was
    // withdrawn.
    Tape(f->edIDLivre, Ex(prince, 1));
    Tape(f->edIDLivre, Ex(prince, 2));
    EXPECT_EQ(SltTextes(boxes.Shown()),
              (QStringList{"Cet exemplaire a déjà été attribué à un élève.", MessageExemplaireRetire()}));
    EXPECT_EQ(f->lstLivre->topLevelItemCount(), 0);
    EXPECT_EQ(SltNombre(QStringLiteral("SELECT COUNT(*) FROM EMPRUNT_LIVRE")), 1);
    // A refused scan also clears the title left by the earlier Atlas scan.
    EXPECT_TRUE(f->edTitreLivre->text().isEmpty());

    // Nothing lent: no document.
    SltImpressions impressions;
    // Here a pupil is chosen but has no loan, and F3 explains itself. With no pupil at all, as in
    // the first test, it stays silent.
    Touche(f, Qt::Key_F3);
    EXPECT_TRUE(impressions.documents.isEmpty());
    EXPECT_EQ(SltTextes(boxes.Shown()).value(2),
              QStringLiteral("Aucun emprunt n'a été enregistré pour cet élève."));
}

TEST_F(FenetreSortieLivre, ReturnDeskHidesNotReturnedBooksAndRemovesTheUnpaidBill)
{
    // Opened by hand because PreteAvant needs the session; Ouvre then reuses it.
    main = OuvreSessionPrincipale(QStringLiteral("BIBLIO"), (1 << 15) - 1,
                                  ModuleIndex(QStringLiteral("Prêt du livre")), QSize(1100, 760));
    PreteAvant(a, Ex(atlas, 1));
    PreteAvant(a, Ex(cahier, 1));
    PreteAvant(a, Ex(prince, 1));
    PreteAvant(b, Ex(atlas, 2));
    // Both Atlas loans are billed through one fee, so the first identifier found serves for A and
    // for B.
    const int frais = SltNombre(QStringLiteral("SELECT FRAIS_ID FROM FRAIS"));
    {
        TPaiementsEleves p(kAnneeSlt);
        auto *m = new TPaiementEleve;
        m->ELEVE_ID = b;
        m->FRAIS_ID = frais;
        m->MONTANT = Currency::FromDouble(5);
        m->DATE_PAIEMENT = TDateTime::EncodeDate(2024, 10, 14);
        p.AddWithoutGuard(m);
        ASSERT_TRUE(p.Save());
    }
    // The payment was written through a separate list, so the session's own payments are dropped
    // and must be read again to include it.
    main->Ecole()->ReleasePaiements();

    // One answer for one expected question, A's bill. A question about B's partly paid bill would
    // find the script empty and throw.
    SltBoites boxes({MessageAnswer::Yes});
    auto *f = Ouvre("btnEntreeLivre");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Entrée de livre"));
    EXPECT_TRUE(f->BitBtn1->isHidden());
    Tape(f->edMatricule, QStringLiteral("7001"));
    // A has three loans but the exercise book is not to be returned, so it is left out of the list
    // while still counting in the total of 3.
    EXPECT_EQ(SltColonne(f->lstLivre, 0), (QStringList{Ex(atlas, 1), Ex(prince, 1)}));
    EXPECT_EQ(f->edTotLivre->text(), QStringLiteral("3"));

    // In turn: a copy A never had, a valid return, the same copy again, then the Atlas. Only that
    // last return, of the billed book, leads to the question about the bill.
    Tape(f->edIDLivre, Ex(prince, 2));
    Tape(f->edIDLivre, Ex(prince, 1));
    Tape(f->edIDLivre, Ex(prince, 1));
    Tape(f->edIDLivre, Ex(atlas, 1));
    EXPECT_EQ(SltTextes(boxes.Shown()),
              (QStringList{"Ce numéro d'exemplaire n'a pas été emprunté par cet élève.",
                           "Cet exemplaire a déjà été rapporté par l'élève.", MessageQuestionFacturation(),
                           "Le frais a été effacé"}));
    EXPECT_EQ(SltColonne(f->lstLivre, 0), QStringList{});
    // 3 loans less 2 returns leaves 1, the hidden exercise book, although the list is empty.
    EXPECT_EQ(f->edTotLivre->text(), QStringLiteral("1"));
    // B still holds the fee: only A's row went.
    EXPECT_EQ(SltNombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = %1").arg(frais)),
              1);

    // B paid part of it: the bill stays and the librarian is told.
    Tape(f->edMatricule, QStringLiteral("7002"));
    Tape(f->edIDLivre, Ex(atlas, 2));
    EXPECT_EQ(SltTextes(boxes.Shown()).value(4), MessageFacturationPayee());
    EXPECT_EQ(SltNombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = %1").arg(frais)),
              1);
    // Of four loans three came back; A's exercise book is the one still without a return date.
    EXPECT_EQ(SltNombre(QStringLiteral("SELECT COUNT(*) FROM EMPRUNT_LIVRE WHERE DATE_ENTREE IS NULL")), 1);
}

TEST_F(FenetreSortieLivre, PaymentStatusOfThePupil)
{
    // A library fee of 30,00 for A, 10,00 paid; none for B.
    {
        // A separate school object writes the rows and is gone before the session opens, so the
        // window finds them in the database.
        TEcole e(QStringLiteral("0"), kAnneeSlt, QString(), false, TDateTime(), std::nullopt, false);
        auto *fee = new TFrais;
        fee->LIBELLE = QStringLiteral("Bibliothèque");
        fee->MONTANT = Currency::FromDouble(30);
        fee->ANNEE_SCOLAIRE = kAnneeSlt;
        fee->FLG_PRETDULIVRE = true;
        e.GetAllFrais()->Add(fee);
        // Saved before the rows below are built, because they need the identifier the fee receives
        // here.
        ASSERT_TRUE(e.GetAllFrais()->Save());
        auto *r = new TFraisEleve2;
        r->ELEVE_ID = a;
        r->FRAIS_ID = fee->Id;
        e.GetFraisEleves()->Add(r);
        ASSERT_TRUE(e.GetFraisEleves()->Save());
        auto *m = new TPaiementEleve;
        m->ELEVE_ID = a;
        m->FRAIS_ID = fee->Id;
        m->MONTANT = Currency::FromDouble(10);
        m->DATE_PAIEMENT = TDateTime::EncodeDate(2024, 10, 1);
        e.GetPaiementsEleves()->AddWithoutGuard(m);
        ASSERT_TRUE(e.GetPaiementsEleves()->Save());
    }
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET BIBLIO_PAYE = '1' WHERE ELEVE_ID = %1").arg(b));
    SltBoites boxes;
    // With fraisBiblio true the status follows fees and payments: A paid 10 of 30, B has no fee
    // and gets a blank. With false it follows BIBLIO_PAYE, which was set to 1 for B alone.
    const struct
    {
        bool fraisBiblio;
        const char *matricule;
        const char *texte;
        QColor couleur;
    } cas[] = {{true, "7001", "En cours", QColor(255, 128, 0)},
               {true, "7002", "", QColor(Qt::white)},
               {false, "7002", "OUI", QColor(0, 255, 0)},
               {false, "7001", "NON", QColor(Qt::red)}};
    for (const auto &c : cas) {
        // The setting changes before the desk opens, and the desk is undocked at the end of each
        // round, so each case gets a new form.
        GlobalParams.FRAIS_BIBL = c.fraisBiblio;
        auto *f = Ouvre("btnSortieLivre");
        ASSERT_NE(f, nullptr);
        Tape(f->edMatricule, QString::fromLatin1(c.matricule));
        EXPECT_EQ(f->edOrdrePaiement->text(), QString::fromLatin1(c.texte)) << c.matricule;
        EXPECT_EQ(f->edOrdrePaiement->palette().color(QPalette::Base), c.couleur) << c.texte;
        main->UndockModuleForm();
    }
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

TEST_F(FenetreSortieLivre, DeletingALoanAndCapsLockPutBack)
{
    clavier.etat = false;
    main = OuvreSessionPrincipale(QStringLiteral("BIBLIO"), (1 << 15) - 1,
                                  ModuleIndex(QStringLiteral("Prêt du livre")), QSize(1100, 760));
    PreteAvant(a, Ex(prince, 1));
    PreteAvant(a, Ex(prince, 2));
    // Two answers for three attempts: the first, with no row selected, gets an information box and
    // uses up no answer.
    SltBoites boxes({MessageAnswer::No, MessageAnswer::Yes});
    auto *f = Ouvre("btnSortieLivre");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(clavier.etat);
    Tape(f->edMatricule, QStringLiteral("7001"));
    ASSERT_EQ(f->lstLivre->topLevelItemCount(), 2);
    f->lstLivre->setCurrentItem(nullptr);
    f->mnuSupprimerEmprunt->trigger();
    f->lstLivre->setCurrentItem(f->lstLivre->topLevelItem(1));
    f->mnuSupprimerEmprunt->trigger();
    EXPECT_EQ(f->lstLivre->topLevelItemCount(), 2);
    // The refused deletion left the row selected, so the command can be repeated directly.
    f->mnuSupprimerEmprunt->trigger();
    EXPECT_EQ(SltTextes(boxes.Shown()), (QStringList{"Veuillez sélectionner un emprunt dans la liste",
                                                     "Confirmez-vous l'effacement de cet emprunt ?",
                                                     "Confirmez-vous l'effacement de cet emprunt ?"}));
    EXPECT_EQ(SltColonne(f->lstLivre, 0), QStringList{Ex(prince, 1)});
    // No history is kept of a deleted loan.
    EXPECT_EQ(SltNombre(QStringLiteral("SELECT COUNT(*) FROM EMPRUNT_LIVRE WHERE EXEMPLAIRE_NUM = '%1'")
                            .arg(Ex(prince, 2))),
              0);

    // The window goes: Caps Lock is as it was found.
    main->UndockModuleForm();
    EXPECT_FALSE(clavier.etat);
    // Exactly two changes: on when the desk opened, off again when it went.
    EXPECT_EQ(clavier.changes, (QList<bool>{true, false}));
}

} // namespace sortie_livre_test
