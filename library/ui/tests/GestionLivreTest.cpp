// The management window docked from "Gestions des Livres": identifying a
// copy and its borrower, the search by title and author, the two trees
// filled on expansion, and the two prints with their warnings.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/SystemActions.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "documents/ui/ReportTreeItems.h"
#include "fees/FeesSchema.h"
#include "library/Class_Bibliotheque.h"
#include "library/LibrarySchema.h"
#include "library/ui/Frm_Bibliotheque.h"
#include "library/ui/Frm_GestionLivre.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "core/ui/tests/ParcoursLargeurs.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// Drives the docked library form as a user would, with key presses, clicks and print messages,
// then compares its fields, trees and report data with known loans. The fixture seeds four titles,
// six copies and six loans, opens the main window on the library module and triggers the command
// that docks the form. A returned copy, a book not taken back and a loan to an id outside the
// fixture supply the contrasting cases. Message boxes and previews are caught by scoped recorders,
// which must be created before the action that raises them. Clock, global parameters and current
// user are shared by the whole process, so the fixture puts them back.
constexpr int kGltUnknownPupil = 999999;

// Caps Lock as the window finds it, and every change asked.
class GltClavier : public TCapsLockKeyboard
{
public:
    explicit GltClavier(bool on) : etat(on) {}
    // The optional always holds a value here, so the form meets a keyboard whose state is known.
    std::optional<bool> IsOn() override { return etat; }
    // Logs the request even when the state stays the same, so a redundant switch would show as an
    // extra entry in changes.
    bool Set(bool on) override
    {
        etat = on;
        changes << on;
        return true;
    }
    bool etat;
    QList<bool> changes;
};

// The previews asked while it lives: title and page texts.
struct GltApercus
{
    // One entry per previewed document, in the order asked: job title, then the texts of its pages
    // in one flat list, without page boundaries.
    QList<QPair<QString, QStringList>> apercus;
    GltApercus()
    {
        // The handler captures this, so the recorder must stay where it was built and outlive the
        // prints it watches.
        SetReportPreviewHandler([this](TReportDocument &document) {
            QStringList textes;
            for (const TReportPage &page : document.Pages())
                textes << page.Texts();
#ifdef QUIO_SCREENSHOT_DIR
            // The first page as drawn, beside the window pictures.
            if (!document.Pages().empty()) {
                const TReportPage &page = document.Pages().front();
                QImage image(page.size.toSize(), QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter painter(&image);
                DrawReportPage(painter, page);
                painter.end();
                QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
                // Spaces in the job title become underscores, as in
                // gestion_livres_Liste_des_emprunteurs.png. Documents with the same title
                // overwrite each other, so a test that prints several letters leaves the last one.
                image.save(QStringLiteral(QUIO_SCREENSHOT_DIR "/gestion_livres_%1.png")
                               .arg(document.JobTitle().replace(QLatin1Char(' '), QLatin1Char('_'))));
            }
#endif
            apercus.append({document.JobTitle(), textes});
            return true;
        });
    }
    // Removing the handler keeps a later print from calling into a destroyed recorder.
    ~GltApercus() { SetReportPreviewHandler(nullptr); }
};

// Keeps the texts alone, so one list comparison checks how many boxes were shown, their order and
// their wording.
QStringList GltTextes(const QList<MessageRequest> &boites)
{
    QStringList textes;
    for (const MessageRequest &b : boites)
        textes << b.text;
    return textes;
}

// Reads the row across its columns, so an expected row can be written as one list.
QStringList GltLigne(const QTreeWidgetItem *item)
{
    QStringList c;
    for (int i = 0; i < item->columnCount(); ++i)
        c << item->text(i);
    return c;
}

// Walks top-level rows in display order and ignores children, so comparing the result also checks
// the sorting.
QStringList GltColonne(const QTreeWidget *grille, int colonne = 0)
{
    QStringList textes;
    for (int i = 0; i < grille->topLevelItemCount(); ++i)
        textes << grille->topLevelItem(i)->text(colonne);
    return textes;
}

// Report rows carry their data as "name=value" strings. The equals sign is part of the prefix
// tested, so asking for "Prix" does not pick up "PrixTotal=29,75"; for "Prix=7,25" the cut at 4 +
// 1 leaves "7,25". An absent field gives a null string, which compares equal to an empty value.
QString GltChamp(const QTreeWidgetItem *item, const QString &nom)
{
    for (const QString &champ : ReportItemFields(item))
        if (champ.startsWith(nom + QLatin1Char('=')))
            return champ.mid(nom.size() + 1);
    return QString();
}

class FenetreGestionLivre : public ::testing::Test
{
protected:
    // The keyboard members are declared first, so the fake is installed before the body docks the
    // form that switches Caps Lock on.
    FenetreGestionLivre() : clavier(false), clavierInstalle(clavier)
    {
        // The schemas are registered before the data module is built; keep that order when adding
        // one.
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        RegisterLibrarySchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({3, 0, 2024});
        a = school.studentIds.at(0);
        b = school.studentIds.at(1);
        // Copied before a test changes the school name, phone or letter setting, and put back by
        // the destructor.
        saved = GlobalParams;
        // Pins today's date, which the letters print as "5 novembre 2024".
        Clock::SetFixed(TDateTime::EncodeDateTime(2024, 11, 5, 10, 0, 0));

        // Written as the program, before anyone logs in.
        TBibliotheque bibliotheque;
        TAuteurs *auteurs = bibliotheque.GetAuteurs();
        auto auteur = [&](const char *nom) {
            auto *x = new TAuteur;
            x->Nom = QString::fromUtf8(nom);
            auteurs->Add(x);
            return x;
        };
        TAuteur *dupont = auteur("Dupont");
        TAuteur *martin = auteur("Martin");
        EXPECT_TRUE(auteurs->Save());
        // A null author is allowed and gives the book without author that the search test needs.
        // nonRepris marks a book that is not expected back, which keeps it out of the borrowers'
        // page.
        auto livre = [&](const char *titre, TAuteur *par, double prix, bool nonRepris, int copies) {
            auto *l = new TLivre;
            l->Titre = QString::fromUtf8(titre);
            l->Auteur = par;
            l->Prix = Currency::FromDouble(prix);
            l->NonRepris = nonRepris;
            l->SetNombreExemplaires(copies);
            bibliotheque.Add(l);
            return l;
        };
        TLivre *maths = livre("Mathématiques", dupont, 12.5, false, 2);
        TLivre *maths2 = livre("MATHS 2", nullptr, 10, false, 1);
        TLivre *geo = livre("Géographie", martin, 7.25, false, 2);
        TLivre *atlas = livre("Atlas", dupont, 20, true, 1);
        EXPECT_TRUE(bibliotheque.Save());
        // Serial numbers are taken from the saved copies because the loans below refer to a copy
        // by that number, not by pointer.
        maths1 = maths->GetExemplaires()->GetItem(0)->NumeroSerie;
        maths2Num = maths->GetExemplaires()->GetItem(1)->NumeroSerie;
        geo2 = geo->GetExemplaires()->GetItem(1)->NumeroSerie;
        dateA = TDateTime::EncodeDate(2024, 9, 12);
        // An empty retour leaves DateEntree unset, and the loan then counts as still open. Each
        // call saves its own list of loans for one pupil.
        auto prete = [&](int eleve, const QString &numero, TDateTime sortie, TDateTime retour) {
            TEmprunts emprunts(eleve);
            auto *e = new TEmprunt;
            e->ExemplaireNum = numero;
            e->DateSortie = sortie;
            emprunts.AddEmprunt(e);
            if (!retour.IsZero())
                e->DateEntree = retour;
            EXPECT_TRUE(emprunts.Save());
        };
        // These calls leave one of two Mathématiques copies out, the single MATHS 2, both
        // Géographie copies and the single Atlas. Pupil a holds three returnable books, b holds
        // only Atlas because the other loan came back on 30 September, and the second Géographie
        // copy is with the unknown pupil.
        prete(a, maths1, dateA, {});
        prete(a, maths2->GetExemplaires()->GetItem(0)->NumeroSerie, dateA, {});
        prete(a, geo->GetExemplaires()->GetItem(0)->NumeroSerie, dateA, {});
        prete(b, atlas->GetExemplaires()->GetItem(0)->NumeroSerie, dateA, {});
        prete(b, maths2Num, dateA, TDateTime::EncodeDate(2024, 9, 30));
        prete(kGltUnknownPupil, geo2, dateA, {});

        // The commands must be installed before the main window is searched for btnGestionLivres.
        // They are registered globally, hence the matching removal in the destructor.
        InstallBibliothequeCommands();
        main = OuvreSessionPrincipale(QStringLiteral("BIBLIO"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Prêt du livre")), QSize(1200, 800));
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnGestionLivres"));
        EXPECT_NE(commande, nullptr);
        if (commande)
            commande->trigger();
        QCoreApplication::processEvents();
        // The cast gives null when another form, or none, is docked; that is why the tests start
        // by asserting f.
        f = qobject_cast<TFrmGestionLivre *>(main->DockedForm());
    }
    // The window goes first, while the commands, clock and parameters it was opened with are still
    // in place.
    ~FenetreGestionLivre() override
    {
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnListesLivres"));
        UnregisterModuleCommand(QStringLiteral("btnGestionLivres"));
        Clock::Reset();
        GlobalParams = saved;
        CurrentUser = TUser();
    }

    TEleve *Eleve(int id) const { return main->Ecole()->GetEleveById(id); }
    // Changing page is what fills the two trees, so a test has to come through here before reading
    // them.
    void Montre(QWidget *page)
    {
        f->pgGestion->setCurrentWidget(page);
        QCoreApplication::processEvents();
    }
    // Looks at top-level rows only and gives null for no match as well as for several, so a
    // duplicated title cannot pass as a found row.
    QTreeWidgetItem *Ligne(QTreeWidget *grille, const QString &texte)
    {
        const QList<QTreeWidgetItem *> l = grille->findItems(texte, Qt::MatchExactly, 0);
        return l.size() == 1 ? l.front() : nullptr;
    }

    GltClavier clavier;
    ScopedCapsLockKeyboard clavierInstalle;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    // Points to the form docked in main; the fixture does not delete it.
    TFrmGestionLivre *f = nullptr;
    TQuioGlobalParams saved;
    int a = 0, b = 0;
    QString maths1, maths2Num, geo2;
    TDateTime dateA;
};

TEST_F(FenetreGestionLivre, IdentifyingACopyShowsItsStatusAndBorrower)
{
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->pgGestion->currentWidget(), f->tabIdentifier);
    struct Cas
    {
        QString numero;
        QString avertissement;
        QString titre;
        QString statut;
        bool panneau;
        QString nom;
        QString total;
    };
    const QString nomA = Eleve(a)->GetNomMajuscule();
    // The order matters: a case that expects empty fields follows one that filled them, so
    // leftovers of the previous copy would be seen. The total "3" counts the books pupil a holds,
    // not copies of the title.
    const QList<Cas> cas = {
        {maths1, {}, "Mathématiques", "En cours d'emprunt", true, nomA, "3"},
        {maths2Num, {}, "Mathématiques", "Disponible", false, {}, {}},
        // Lent to a pupil who is not in the year shown.
        {geo2, {}, "Géographie", "En cours d'emprunt", true, {}, {}},
        {"999999-999", "Le numéro d'exemplaire introduit ne correspond à aucun livre.", {}, {}, false, {}, {}},
    };
    for (const Cas &c : cas) {
        // A fresh responder for each case keeps the boxes of one number out of the next
        // comparison.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        f->edIDLivre->setText(c.numero);
        QTest::keyClick(f->edIDLivre, Qt::Key_Return);
        EXPECT_EQ(GltTextes(boites.Shown()), c.avertissement.isEmpty() ? QStringList() : QStringList{c.avertissement})
            << c.numero.toStdString();
        EXPECT_EQ(f->edTitreLivre->text(), c.titre) << c.numero.toStdString();
        EXPECT_EQ(f->edStatus->text(), c.statut) << c.numero.toStdString();
        // Visibility is asked relative to the form, so the answer does not depend on whether the
        // form itself is on screen.
        EXPECT_EQ(f->panEmprunteur->isVisibleTo(f), c.panneau) << c.numero.toStdString();
        EXPECT_EQ(f->edNomEleve->text(), c.nom) << c.numero.toStdString();
        EXPECT_EQ(f->edTotLivre->text(), c.total) << c.numero.toStdString();
    }
    // The first copy's borrower, shown again: his class and loan date.
    f->edIDLivre->setText(maths1);
    QTest::keyClick(f->edIDLivre, Qt::Key_Return);
    EXPECT_EQ(f->edPrenomEleve->text(), Eleve(a)->PRENOM);
    EXPECT_EQ(f->edClasse->text(), Eleve(a)->Classe->GetLibelle());
    EXPECT_EQ(f->edDateEmprunt->text(), FormatDateShort(dateA));
    EXPECT_EQ(f->edMatricule->text(), Eleve(a)->GetMatricule());

#ifdef QUIO_SCREENSHOT_DIR
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/gestion_livres.png")));
#endif
    // It writes nothing: its typed edits are searches.
    EXPECT_EQ(EcartsDeLargeur(f, {QStringLiteral("edIDLivre"), QStringLiteral("edRechercheTitre"),
                                  QStringLiteral("edRechercheAuteur")}),
              QStringList());

    // Caps Lock switched on for the scans, put back as found on closing.
    EXPECT_EQ(clavier.changes, QList<bool>{true});
    main->UndockModuleForm();
    EXPECT_EQ(clavier.changes, (QList<bool>{true, false}));
    EXPECT_FALSE(clavier.etat);
}

TEST_F(FenetreGestionLivre, SearchMatchesTitleAndAuthorByContainmentWithTheCopyCounts)
{
    ASSERT_NE(f, nullptr);
    struct Cas
    {
        const char *titre;
        const char *auteur;
        QStringList trouves;
    };
    // Matching ignores case ("math" finds "MATHS 2") and surrounding spaces, and both criteria
    // must hold when both are given. Two empty criteria find nothing rather than the whole
    // library.
    const Cas cas[] = {
        {"math", "", {"Mathématiques", "MATHS 2"}},
        {"", "DUP", {"Mathématiques", "Atlas"}},
        // A book without author never matches an author.
        {" math ", "dup", {"Mathématiques"}},
        {"", "", {}},
        {"chimie", "", {}},
    };
    Montre(f->tabRechercher);
    for (const Cas &c : cas) {
        f->edRechercheTitre->setText(QString::fromUtf8(c.titre));
        f->edRechercheAuteur->setText(QString::fromUtf8(c.auteur));
        f->btnRecherche->click();
        EXPECT_EQ(GltColonne(f->lstLivreTrouve), c.trouves) << c.titre << "/" << c.auteur;
    }
    // The letter "a" occurs in all four titles, so the rows come back in the order the books were
    // added.
    f->edRechercheTitre->setText(QStringLiteral("a"));
    f->edRechercheAuteur->clear();
    QTest::keyClick(f->edRechercheTitre, Qt::Key_Return);
    ASSERT_EQ(f->lstLivreTrouve->topLevelItemCount(), 4);
    // The last two columns are copies available and copies lent: two copies with one out give 1
    // and 1, while the single MATHS 2 copy, lent, gives 0 and 1.
    EXPECT_EQ(GltLigne(f->lstLivreTrouve->topLevelItem(0)), (QStringList{"Mathématiques", "Dupont", "1", "1"}));
    EXPECT_EQ(GltLigne(f->lstLivreTrouve->topLevelItem(1)), (QStringList{"MATHS 2", "", "0", "1"}));
    // The copy lent outside the year is still lent.
    EXPECT_EQ(GltLigne(f->lstLivreTrouve->topLevelItem(2)), (QStringList{"Géographie", "Martin", "0", "2"}));
}

TEST_F(FenetreGestionLivre, BooksOnLoanAreFilledOnShowAndTheirBorrowersOnExpansion)
{
    ASSERT_NE(f, nullptr);
    // The tree stays empty until its page is first shown.
    EXPECT_EQ(f->LstRegistre->topLevelItemCount(), 0);
    Montre(f->tabRegistre);
    // Sorted by title without regard to case, with "é" placed before "S", so Mathématiques
    // precedes MATHS 2.
    EXPECT_EQ(GltColonne(f->LstRegistre), (QStringList{"Géographie", "Mathématiques", "MATHS 2"}));
    QTreeWidgetItem *maths = Ligne(f->LstRegistre, QStringLiteral("Mathématiques"));
    ASSERT_NE(maths, nullptr);
    EXPECT_EQ(maths->checkState(0), Qt::Unchecked);
    ASSERT_EQ(maths->childCount(), 1);
    // The blank child is a placeholder that makes the row expandable; expanding replaces it with
    // the borrowers, so the count stays 1 while the content changes.
    EXPECT_EQ(maths->child(0)->text(0), QStringLiteral(" "));
    f->LstRegistre->expandItem(maths);
    ASSERT_EQ(maths->childCount(), 1);
    EXPECT_EQ(GltLigne(maths->child(0)),
              (QStringList{Eleve(a)->GetNomMajuscule() + " " + Eleve(a)->PRENOM, maths1,
                           Eleve(a)->Classe->GetLibelle(), FormatDateShort(dateA)}));
    // The pupil outside the year is left out.
    QTreeWidgetItem *geo = Ligne(f->LstRegistre, QStringLiteral("Géographie"));
    ASSERT_NE(geo, nullptr);
    f->LstRegistre->expandItem(geo);
    EXPECT_EQ(geo->childCount(), 1);

    // Toggling the button refills the tree at once and adds Atlas, which is on loan but not
    // expected back.
    f->btnNonRepris->setChecked(true);
    EXPECT_EQ(GltColonne(f->LstRegistre), (QStringList{"Atlas", "Géographie", "Mathématiques", "MATHS 2"}));
    f->btnTousLivres->click();
    for (int i = 0; i < f->LstRegistre->topLevelItemCount(); ++i)
        EXPECT_EQ(f->LstRegistre->topLevelItem(i)->checkState(0), Qt::Checked);
    f->btnAucunLivre->click();
    for (int i = 0; i < f->LstRegistre->topLevelItemCount(); ++i)
        EXPECT_EQ(f->LstRegistre->topLevelItem(i)->checkState(0), Qt::Unchecked);
}

TEST_F(FenetreGestionLivre, BorrowersHoldReturnableBooksOnly)
{
    ASSERT_NE(f, nullptr);
    Montre(f->tabEmprunteurs);
    // B holds only a book not expected back; the pupil outside the year is not listed.
    EXPECT_EQ(GltColonne(f->LstEmprunteur), QStringList{Eleve(a)->GetNomPrenom()});
    QTreeWidgetItem *ligne = f->LstEmprunteur->topLevelItem(0);
    EXPECT_EQ(f->LstEmprunteur->currentItem(), ligne);
    f->LstEmprunteur->expandItem(ligne);
    ASSERT_EQ(ligne->childCount(), 3);
    QStringList titres;
    for (int i = 0; i < 3; ++i) {
        titres << ligne->child(i)->text(0);
        EXPECT_EQ(ligne->child(i)->text(2), FormatDateShort(dateA));
    }
    // Child order is not part of the check, so the titles are sorted first. This sort goes by
    // character code, putting "MATHS 2" before "Mathématiques", unlike the order shown by the
    // loans tree.
    titres.sort();
    EXPECT_EQ(titres, (QStringList{"Géographie", "MATHS 2", "Mathématiques"}));
}

TEST_F(FenetreGestionLivre, PrintingWithNothingTickedWarnsAndBuildsNoReport)
{
    ASSERT_NE(f, nullptr);
    GltApercus apercus;
    struct Cas
    {
        QWidget *page;
        const char *avertissement;
    };
    for (const Cas &c : {Cas{f->tabEmprunteurs, "Veuillez cocher un ou plusieurs élèves dans la liste."},
                         Cas{f->tabRegistre, "Veuillez cocher un ou plusieurs livre dans la liste."}}) {
        Montre(c.page);
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        TWindowMessage impression(MSG_IMPRESSION);
        // sendEvent delivers the print message before returning, so boxes and previews can be
        // checked on the next line.
        QCoreApplication::sendEvent(f, &impression);
        EXPECT_EQ(GltTextes(boites.Shown()), QStringList{QString::fromUtf8(c.avertissement)});
    }
    // Nothing to print from the other pages.
    ScriptedMessageResponder aucune;
    Montre(f->tabRechercher);
    TWindowMessage impression(MSG_IMPRESSION);
    QCoreApplication::sendEvent(f, &impression);
    EXPECT_TRUE(aucune.Shown().isEmpty());
    EXPECT_TRUE(apercus.apercus.isEmpty());
    EXPECT_EQ(f->DonneesRapport()->topLevelItemCount(), 0);
}

TEST_F(FenetreGestionLivre, TheListOfBorrowersPrintsTheTickedBooks)
{
    ASSERT_NE(f, nullptr);
    GlobalParams.NOM_ECOLE = QStringLiteral("Athénée des Tilleuls");
    Montre(f->tabRegistre);
    // Of the three titles listed, one is ticked, so a single top-level record must reach the
    // report.
    Ligne(f->LstRegistre, QStringLiteral("Mathématiques"))->setCheckState(0, Qt::Checked);
    GltApercus apercus;
    ScriptedMessageResponder boites;
    TWindowMessage impression(MSG_IMPRESSION);
    QCoreApplication::sendEvent(f, &impression);
    EXPECT_TRUE(boites.Shown().isEmpty());

    const QTreeWidget *donnees = f->DonneesRapport();
    ASSERT_EQ(donnees->topLevelItemCount(), 1);
    const QTreeWidgetItem *livre = donnees->topLevelItem(0);
    EXPECT_EQ(GltChamp(livre, QStringLiteral("NomLivre")), QStringLiteral("Mathématiques"));
    ASSERT_EQ(livre->childCount(), 1);
    EXPECT_EQ(GltChamp(livre->child(0), QStringLiteral("NumeroExemplaire")), maths1);
    EXPECT_EQ(GltChamp(livre->child(0), QStringLiteral("Classe")), Eleve(a)->Classe->GetLibelle());

    ASSERT_EQ(apercus.apercus.size(), 1);
    const auto &[titre, textes] = apercus.apercus.front();
    EXPECT_EQ(titre, QStringLiteral("Liste des emprunteurs"));
    // Joining the texts lets each expected value be found wherever the layout puts it; the
    // separator keeps neighbouring texts from running together.
    const QString tout = textes.join(QLatin1Char('|'));
    for (const QString &attendu : {QStringLiteral("Athénée des Tilleuls"), QStringLiteral("2024-2025"),
                                   QStringLiteral("Mathématiques"), maths1,
                                   QString(Eleve(a)->GetNomMajuscule() + " " + Eleve(a)->PRENOM)})
        EXPECT_TRUE(tout.contains(attendu)) << attendu.toStdString() << " in " << tout.toStdString();
}

TEST_F(FenetreGestionLivre, MissingBooksLettersTotalTheReturnableBooksOfEachTickedPupil)
{
    ASSERT_NE(f, nullptr);
    // Set before printing because the letter's content depends on it.
    GlobalParams.LETTRE_PDL = 3;
    Montre(f->tabEmprunteurs);
    // Pupil a is the only borrower listed, so ticking everybody still gives one letter.
    f->btnTousEleves->click();
    GltApercus apercus;
    ScriptedMessageResponder boites;
    TWindowMessage impression(MSG_IMPRESSION);
    QCoreApplication::sendEvent(f, &impression);
    EXPECT_TRUE(boites.Shown().isEmpty()) << GltTextes(boites.Shown()).join('|').toStdString();

    const QTreeWidget *donnees = f->DonneesRapport();
    ASSERT_EQ(donnees->topLevelItemCount(), 1);
    const QTreeWidgetItem *eleve = donnees->topLevelItem(0);
    EXPECT_EQ(eleve->text(0), Eleve(a)->GetNomPrenom());
    const tAdresseEleve adresse = Eleve(a)->GetAdresse();
    const QList<QPair<QString, QString>> champs = {
        {"NomEleve", Eleve(a)->GetNomMajuscule()},
        {"PrenomEleve", Eleve(a)->PRENOM},
        {"Classe", Eleve(a)->Classe->GetLibelle()},
        {"NomResponsable", adresse.NomDestinataire},
        {"Adresse", adresse.ADRESSE + ", " + adresse.NUMERO},
        {"Localite", adresse.CODE_POSTAL + " " + adresse.LOCALITE},
        {"DateJourLong", QStringLiteral("5 novembre 2024")},
        // 12.5 + 10 + 7.25, with the decimal comma.
        {"PrixTotal", QStringLiteral("29,75")},
    };
    for (const auto &[nom, valeur] : champs)
        EXPECT_EQ(GltChamp(eleve, nom), valeur) << nom.toStdString();
    QStringList prix;
    for (int i = 0; i < eleve->childCount(); ++i)
        prix << GltChamp(eleve->child(i), QStringLiteral("TitreLivre")) + "=" +
                    GltChamp(eleve->child(i), QStringLiteral("Prix"));
    prix.sort();
    // Prices use the decimal comma and drop trailing zeros, so 10 prints as "10" and 12.5 as
    // "12,5".
    EXPECT_EQ(prix, (QStringList{"Géographie=7,25", "MATHS 2=10", "Mathématiques=12,5"}));

    ASSERT_EQ(apercus.apercus.size(), 1);
    EXPECT_EQ(apercus.apercus.front().first, QStringLiteral("Courrier livres manquants"));
}

TEST_F(FenetreGestionLivre, TheSchoolSettingChoosesWhatTheLetterPrints)
{
    ASSERT_NE(f, nullptr);
    GlobalParams.TEL_ECOLE = QStringLiteral("081 22 33 44");
    Montre(f->tabEmprunteurs);
    // Ticked once for the whole loop: the ticks survive a print, so only the setting differs
    // between letters.
    f->btnTousEleves->click();
    const QString classe = QStringLiteral(", classe ") + Eleve(a)->Classe->GetLibelle();
    struct Cas
    {
        int reglage;
        bool prix, total, telephone, avecClasse;
    };
    // Settings 0 and 1 give the same letter, with prices and total. Setting 2 drops both and adds
    // the phone, 3 prints everything, and 4 is like 3 without the total.
    const Cas cas[] = {
        {0, true, true, false, false}, {1, true, true, false, false}, {2, false, false, true, false},
        {3, true, true, true, true},   {4, true, false, true, true},
    };
    for (const Cas &c : cas) {
        GlobalParams.LETTRE_PDL = c.reglage;
        // A new recorder per setting makes the expected count 1 each time and keeps the previous
        // letter's texts out of the search.
        GltApercus apercus;
        ScriptedMessageResponder boites;
        TWindowMessage impression(MSG_IMPRESSION);
        QCoreApplication::sendEvent(f, &impression);
        ASSERT_EQ(apercus.apercus.size(), 1) << c.reglage;
        const QString tout = apercus.apercus.front().second.join(QLatin1Char('|'));
        EXPECT_TRUE(tout.contains(QStringLiteral("Mathématiques"))) << c.reglage;
        EXPECT_EQ(tout.contains(QStringLiteral("12,5")), c.prix) << c.reglage;
        EXPECT_EQ(tout.contains(QStringLiteral("29,75")), c.total) << c.reglage;
        EXPECT_EQ(tout.contains(QStringLiteral("081 22 33 44")), c.telephone) << c.reglage;
        EXPECT_EQ(tout.contains(classe), c.avecClasse) << c.reglage << tout.toStdString();
    }
}

} // namespace
