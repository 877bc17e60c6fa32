// The fee types list docked from the fee tab of a logged-in session: its
// rows, icons and deleted fees, the detail tab and its order, the rights of
// its buttons, a deletion and a closing, and its prints.

#include "core/Droits.h"
#include "core/base/ui/ModalRunner.h"
#include "fees/Class_TypeFrais.h"
#include "fees/ImpressionsFrais.h"
#include "fees/ListeTypeFrais.h"
#include "fees/RemboursementsFrais.h"
#include "fees/tests/ListeTypeFraisFixture.h"
#include "fees/ui/Frm_ListeTypeFrais.h"
#include "fees/ui/Frm_RembourserGrouper.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"
#include "shell/Frm_InProgress.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Opens a main session, docks the fee types list from its toolbar command and exercises it as a
// user would, checking the tree, the message boxes, the database and the printed pages. The
// fixture writes the fees and installs the command, and Ouvre then opens the session, grants the
// rights and returns the docked window, or null when it is not there. Message boxes and dialogs
// are answered by scripts set up before the click that raises them. This recorder replaces the
// report preview while it lives and keeps the title, texts and row shading of each printed
// document in print order.
struct ApercusListeFrais
{
    struct Apercu
    {
        QString titre;
        QStringList textes;
        QList<QColor> ombres; // the fills of the rows' shading, in order
    };
    QList<Apercu> apercus;
    ApercusListeFrais()
    {
        // The handler captures this, so the recorder must stay where it is until its destructor
        // removes the handler.
        SetReportPreviewHandler([this](TReportDocument &document) {
            Apercu a{document.JobTitle(), {}};
            for (const TReportPage &page : document.Pages()) {
                a.textes << page.Texts();
                // Only rectangles named OmbreLigne count as shading; other rectangles on the page
                // are left out, so the list can be checked for alternation.
                for (const TPageItem &item : page.items)
                    if (item.kind == TPageItemKind::Rect && item.viewName == QLatin1String("OmbreLigne"))
                        a.ombres << item.fill;
            }
            apercus << a;
            return true;
        });
    }
    ~ApercusListeFrais() { SetReportPreviewHandler(nullptr); }
};

class FenetreListeTypeFrais : public ListeTypeFraisDb
{
protected:
    // The fees are written before a session exists, so the school loaded by Ouvre already contains
    // them. The command is installed here too, since Ouvre looks for its button in the main
    // window's toolbar.
    FenetreListeTypeFrais()
    {
        EcritFrais();
        GlobalParams.ANNEE = kYear;
        InstallListeTypeFraisCommand();
    }
    ~FenetreListeTypeFrais() override
    {
        // The window goes first because its toolbar holds the command's button. Left to the
        // member's own destruction, it would still be alive when the command is unregistered.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnListeTypeFrais"));
    }

    TFrmListeTypeFrais *Ouvre()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Frais Scolaire")), QSize(1500, 800));
        // Both rights are granted once the session is open and before the command is triggered, so
        // the list opens with them. RightsAndRefusals withdraws them one at a time.
        CurrentUser.DroitFinance = true;
        CurrentUser.CompteFraisUtilisateur = true;
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnListeTypeFrais"));
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded here and null is returned. The tests stop on it with ASSERT_NE.
        EXPECT_NE(commande, nullptr);
        if (!commande)
            return nullptr;
        EXPECT_TRUE(commande->isVisible());
        commande->trigger();
        QCoreApplication::processEvents();
        return qobject_cast<TFrmListeTypeFrais *>(main->DockedForm());
    }
    // Searches the whole tree for an exact text in the first column, so fees below a root are
    // found too. It returns the first match, or null when there is none.
    static QTreeWidgetItem *Ligne(QTreeWidget *arbre, const QString &texte)
    {
        const auto trouves = arbre->findItems(texte, Qt::MatchExactly | Qt::MatchRecursive, 0);
        return trouves.isEmpty() ? nullptr : trouves.first();
    }
    static QStringList Racines(QTreeWidget *arbre)
    {
        QStringList l;
        for (int i = 0; i < arbre->topLevelItemCount(); ++i)
            l << arbre->topLevelItem(i)->text(0);
        return l;
    }
    // A failed ASSERT leaves this helper only; the calling test goes on with its previous
    // selection.
    static void Selectionne(TFrmListeTypeFrais &w, const QString &texte)
    {
        QTreeWidgetItem *item = Ligne(w.tvFrais, texte);
        ASSERT_NE(item, nullptr) << texte.toStdString();
        w.tvFrais->setCurrentItem(item);
    }
    // Reads the root rows in the order shown, which lets a test check a sort.
    static QStringList Colonne(QTreeWidget *arbre, int colonne)
    {
        QStringList l;
        for (int i = 0; i < arbre->topLevelItemCount(); ++i)
            l << arbre->topLevelItem(i)->text(colonne);
        return l;
    }

    std::unique_ptr<TFrmMain> main;
};

} // namespace

TEST_F(FenetreListeTypeFrais, DockedFromTheFeeTabWithIconsAndDeletedFees)
{
    TFrmListeTypeFrais *w = Ouvre();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Gestion des Frais Scolaires"));
    // Photos and Voyage are not among the roots although Ligne finds them below: they are children
    // of one of these rows.
    EXPECT_EQ(Racines(w->tvFrais),
              QStringList({QStringLiteral("Ancien"), QStringLiteral("Demi"), QStringLiteral("Gros"),
                           QStringLiteral("Rentrée"), QStringLiteral("Sorties")}));
    EXPECT_FALSE(Ligne(w->tvFrais, QStringLiteral("Photos"))->icon(0).isNull());
    EXPECT_FALSE(Ligne(w->tvFrais, QStringLiteral("Ancien"))->icon(0).isNull());
    EXPECT_TRUE(Ligne(w->tvFrais, QStringLiteral("Voyage"))->icon(0).isNull());
    // The expected text comes from the list's own formatting function, so this checks the amount
    // of 180 and not how it is written.
    EXPECT_EQ(Ligne(w->tvFrais, QStringLiteral("Voyage"))->text(ColListeFrais::Solde),
              TexteMontantListeFrais(Currency::FromInt(180)));
    // Something was refunded: the refund columns are shown.
    EXPECT_TRUE(w->btnAfficherRemboursements->isChecked());
    EXPECT_FALSE(w->tvFrais->isColumnHidden(ColListeFrais::Retenue));
    // The button starts checked, so the first trigger hides the refund columns and the second one
    // shows them again.
    w->btnAfficherRemboursements->trigger();
    EXPECT_TRUE(w->tvFrais->isColumnHidden(ColListeFrais::Rembourse));
    EXPECT_TRUE(w->tvFrais->isColumnHidden(ColListeFrais::Retenue));
    w->btnAfficherRemboursements->trigger();

    EXPECT_EQ(Ligne(w->tvFrais, QStringLiteral("Supprimé")), nullptr);
    w->btnAfficherSupprimes->trigger();
    ASSERT_NE(Ligne(w->tvFrais, QStringLiteral("Supprimé")), nullptr);
    EXPECT_FALSE(Ligne(w->tvFrais, QStringLiteral("Supprimé"))->icon(0).isNull());
    w->btnAfficherSupprimes->trigger();
    EXPECT_EQ(Ligne(w->tvFrais, QStringLiteral("Supprimé")), nullptr);

    // The closing is offered on an open adaptive fee only.
    Selectionne(*w, QStringLiteral("Voyage"));
    // isVisible is true only when the parents are shown as well, which holds here because the list
    // is docked in an open main window.
    EXPECT_FALSE(w->btnCloturer->isVisible());
    Selectionne(*w, QStringLiteral("Photos"));
    EXPECT_TRUE(w->btnCloturer->isVisible());

    w->tvFrais->expandAll();
    // Lets the expanded tree lay itself out and repaint before the window is grabbed.
    QCoreApplication::processEvents();
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/liste-frais.png")));
}

TEST_F(FenetreListeTypeFrais, DetailTabSortsByValue)
{
    TFrmListeTypeFrais *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Selectionne(*w, QStringLiteral("Voyage"));
    // Tab 1 shows the pupils of the selected fee and tab 0 the fees; the two trees take each
    // other's place.
    w->tsBot->setCurrentIndex(1);
    EXPECT_TRUE(w->tvEleve->isVisible());
    EXPECT_FALSE(w->tvFrais->isVisible());
    ASSERT_EQ(w->tvEleve->topLevelItemCount(), 3);
    EXPECT_EQ(Colonne(w->tvEleve, ColDetailFrais::Numero),
              QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // Compared as text, "-30" would come before "-80" because 3 sorts before 8. By value, -80 is
    // the smallest and comes first.
    w->tvEleve->sortByColumn(ColDetailFrais::Solde, Qt::AscendingOrder);
    EXPECT_EQ(Colonne(w->tvEleve, ColDetailFrais::Solde),
              QStringList({QStringLiteral("-80"), QStringLiteral("-30"), QStringLiteral("0")}));
    w->tvEleve->sortByColumn(ColDetailFrais::Numero, Qt::DescendingOrder);
    EXPECT_EQ(Colonne(w->tvEleve, ColDetailFrais::Numero),
              QStringList({QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}));

    // Back on the fees with nothing selected, the detail keeps the previous fee's pupils.
    w->tsBot->setCurrentIndex(0);
    w->tvFrais->setCurrentItem(nullptr);
    w->tsBot->setCurrentIndex(1);
    EXPECT_EQ(w->tvEleve->topLevelItemCount(), 3);
    // The deletion below needs a current fee, so Voyage is selected again before going back to its
    // pupils.
    w->tsBot->setCurrentIndex(0);
    Selectionne(*w, QStringLiteral("Voyage"));
    w->tsBot->setCurrentIndex(1);

    // Taking a pupil off updates the fee's count.
    w->tvEleve->setCurrentItem(w->tvEleve->topLevelItem(0));
    boxes.Script(MessageAnswer::Yes);
    w->btnSupprimerClick();
    EXPECT_EQ(w->tvEleve->topLevelItemCount(), 2);
    // The count is followed by two spaces in the list's text. It falls from 3 to 2 without the
    // list being reopened.
    EXPECT_EQ(Ligne(w->tvFrais, QStringLiteral("Voyage"))->text(ColListeFrais::NbEleves),
              QStringLiteral("2  élèves"));
}

TEST_F(FenetreListeTypeFrais, RightsAndRefusals)
{
    TFrmListeTypeFrais *w = Ouvre();
    ASSERT_NE(w, nullptr);
    // Delete with no fee selected stops after its warning.
    w->tvFrais->setCurrentItem(nullptr);
    // The answer has to be queued before the click, since the box is raised and answered while the
    // click is being handled.
    boxes.Script(MessageAnswer::Ok);
    w->btnSupprimerClick();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Veuillez sélectionner un type de frais."));

    // One refused action: its trace name, the two rights in force, the call to make and the fee to
    // select first. The call goes straight to the window's method, so the refusal is tested
    // whether or not the button is shown or enabled.
    struct Cas
    {
        const char *nom;
        bool modification, role;
        std::function<void(TFrmListeTypeFrais &)> clic;
        const char *fee;
    };
    // Each case takes away exactly one right. Adding, modifying and deleting are refused without
    // the modification right, closing and the group refund without the role. The refund file
    // appears twice because it needs both.
    const QList<Cas> cas = {
        {"ajout", false, true, [](TFrmListeTypeFrais &f) { f.btnAjouterClick(); }, "Voyage"},
        {"modification", false, true, [](TFrmListeTypeFrais &f) { f.btnModifierClick(); }, "Voyage"},
        {"suppression", false, true, [](TFrmListeTypeFrais &f) { f.btnSupprimerClick(); }, "Gros"},
        {"clôture sans rôle", true, false, [](TFrmListeTypeFrais &f) { f.btnCloturerClick(); }, "Photos"},
        {"remboursement sans rôle", true, false, [](TFrmListeTypeFrais &f) { f.GroupRefund(); }, "Voyage"},
        {"fichier sans rôle", true, false, [](TFrmListeTypeFrais &f) { f.WriteRefundFile(); }, "Voyage"},
        {"fichier sans droit", false, true, [](TFrmListeTypeFrais &f) { f.WriteRefundFile(); }, "Voyage"},
    };
    // Packs three counts into one number: fees times 1000, payments times 10, plus the closed
    // fees. For example, 7 fees, 3 payments and 1 closed fee give 7031, and one more payment would
    // give 7041.
    const QString etat =
        QStringLiteral("SELECT (SELECT COUNT(*) FROM FRAIS) * 1000 + (SELECT COUNT(*) FROM "
                       "FRAIS_PAIEMENT) * 10 + (SELECT COUNT(*) FROM FRAIS WHERE FLG_CLOTURE = 1)");
    const int avant = Compte(etat);
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        CurrentUser.DroitModification = c.modification;
        CurrentUser.CompteFraisUtilisateur = c.role;
        Selectionne(*w, QLatin1String(c.fee));
        // The count before the click shows that the action raised exactly one box, so it stopped
        // at the refusal and asked nothing further.
        const qsizetype n = boxes.Shown().size();
        boxes.Script(MessageAnswer::Ok);
        c.clic(*w);
        ASSERT_EQ(boxes.Shown().size(), n + 1);
        EXPECT_EQ(boxes.Shown().last().text, kRefusDroit);
        EXPECT_EQ(Compte(etat), avant);
    }
    // With a right still missing, the modifications below would stop at the rights refusal and
    // never reach the checks on closed and earlier fees.
    CurrentUser.DroitModification = true;
    CurrentUser.CompteFraisUtilisateur = true;

    // A closed fee and one of an earlier year are not modified.
    main->Ecole()->GetAllFrais()->GetFraisById(photos)->FLG_CLOTURE = true;
    w->RefreshList();
    for (auto [libelle, texte] :
         {std::pair{"Photos", "Il est impossible de modifier un frais clôturé"},
          std::pair{"Ancien", "Il est impossible de modifier un frais créé dans une année antérieure"}}) {
        Selectionne(*w, QLatin1String(libelle));
        boxes.Script(MessageAnswer::Ok);
        w->btnModifierClick();
        EXPECT_EQ(boxes.Shown().last().text, QString::fromUtf8(texte));
    }
}

TEST_F(FenetreListeTypeFrais, DeleteAndClose)
{
    TFrmListeTypeFrais *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Selectionne(*w, QStringLiteral("Rentrée"));
    boxes.Script(MessageAnswer::Yes);
    w->btnSupprimerClick();
    EXPECT_EQ(Ligne(w->tvFrais, QStringLiteral("Rentrée")), nullptr);
    // The deleted fee's row stays in FRAIS, marked obsolete, so the test looks for the flag and
    // not for a missing row.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FLG_OBSOLETE = 1 AND FRAIS_ID = %1")
                         .arg(rentree)),
              1);
    // A no to the confirmation deletes nothing.
    Selectionne(*w, QStringLiteral("Gros"));
    boxes.Script(MessageAnswer::No);
    w->btnSupprimerClick();
    EXPECT_NE(Ligne(w->tvFrais, QStringLiteral("Gros")), nullptr);

    Selectionne(*w, QStringLiteral("Photos"));
    boxes.Script(MessageAnswer::Yes);
    w->btnCloturerClick();
    EXPECT_TRUE(boxes.Shown().last().text.startsWith(QStringLiteral("Voulez-vous clôturer ce frais ?")));
    EXPECT_EQ(
        Compte(
            QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FLG_CLOTURE = 1 AND FRAIS_ID = %1").arg(photos)),
        1);
    // The closing itself hides the button: the selection has not changed since the click.
    EXPECT_FALSE(w->btnCloturer->isVisible());
}

TEST_F(FenetreListeTypeFrais, PrintsOfTheList)
{
    // Declared before any print so that each one is captured. Each successful print adds exactly
    // one entry, which is why the expected size grows by one at each step and the newest document
    // is at size - 1.
    ApercusListeFrais apercus;
    TFrmListeTypeFrais *w = Ouvre();
    ASSERT_NE(w, nullptr);
    // No fee: the warning.
    w->tvFrais->setCurrentItem(nullptr);
    boxes.Script(MessageAnswer::Ok);
    TWindowMessage demande(MSG_IMPRESSION);
    QCoreApplication::sendEvent(w, &demande);
    EXPECT_EQ(boxes.Shown().last().text, kAucunFraisSelectionne);

    // The chosen account situation of a pupil chosen by name.
    Selectionne(*w, QStringLiteral("Voyage"));
    // Changing the current item from code does not emit itemClicked, so the signal is emitted by
    // hand to complete what a user's click does.
    w->tvFrais->itemClicked(w->tvFrais->currentItem(), 0);
    TPrintChoiceMessage choix;
    choix.ReportIndex = 2;
    // Pupils are passed by their ids written as text, while the class choice further down pairs a
    // class key with the class object.
    choix.Students = {QString::number(P[1])};
    QCoreApplication::sendEvent(w, &choix);
    ASSERT_EQ(apercus.apercus.size(), 1);
    EXPECT_EQ(apercus.apercus[0].titre, QStringLiteral("Document pour les professeurs"));
    EXPECT_TRUE(apercus.apercus[0].textes.contains(QStringLiteral("30,00 €")));

    // The class list over the pupil's class.
    TPrintChoiceMessage classes;
    classes.ReportIndex = 0;
    TEleve *e = main->Ecole()->GetEleveById(P[0]);
    // The pupil's own class is chosen, so his name must be among the printed texts.
    classes.Selection = {{e->Classe->CleClasse, e->Classe}};
    QCoreApplication::sendEvent(w, &classes);
    ASSERT_EQ(apercus.apercus.size(), 2);
    EXPECT_TRUE(apercus.apercus[1].textes.contains(e->GetNomMajuscule() + u' ' + e->PRENOM));

    // The refund list: the pupil taken off was refunded 100 without payer.
    TPrintChoiceMessage remboursement;
    remboursement.ReportIndex = 3;
    QCoreApplication::sendEvent(w, &remboursement);
    ASSERT_EQ(apercus.apercus.size(), 3);
    EXPECT_EQ(apercus.apercus[2].titre, QStringLiteral("Liste des élèves à rembourser"));
    TEleve *retire = main->Ecole()->GetEleveById(P[2]);
    EXPECT_TRUE(apercus.apercus[2].textes.contains(retire->GetNomPrenom()));
    EXPECT_TRUE(apercus.apercus[2].textes.contains(QStringLiteral("100")));
    // Every other line of the lists is shaded light grey.
    for (int k = 0; k < 3; ++k) {
        const QList<QColor> &ombres = apercus.apercus[k].ombres;
        ASSERT_FALSE(ombres.isEmpty()) << k;
        EXPECT_EQ(ombres[0], QColor(0xF0, 0xF0, 0xF0)) << k;
        // Each fill must differ from the one before it, which together with the first grey gives
        // alternating rows without fixing the second colour. A list with a single fill skips this
        // loop.
        for (qsizetype i = 1; i < ombres.size(); ++i)
            EXPECT_NE(ombres[i], ombres[i - 1]) << k << " " << i;
    }
    // The class list must have at least two shaded rows, so that the alternation is really
    // compared at least once.
    EXPECT_GE(apercus.apercus[1].ombres.size(), 2);

    // The detail tab prints its grid at once.
    w->tsBot->setCurrentIndex(1);
    // The same request that asks for a fee on the first tab needs no print choice here: the grid
    // goes straight to the preview.
    QCoreApplication::sendEvent(w, &demande);
    ASSERT_EQ(apercus.apercus.size(), 4);
    EXPECT_TRUE(apercus.apercus[3].titre.startsWith(QStringLiteral("Récap. du frais : Voyage du ")));
    EXPECT_TRUE(apercus.apercus[3].textes.contains(QStringLiteral("Nom de l'élève")));
    EXPECT_TRUE(apercus.apercus[3].textes.contains(QStringLiteral("-80")));

    // Letters asked by another window, the list never shown.
    TFrmListeTypeFrais cachee;
    TFrais *voyageFrais = main->Ecole()->GetAllFrais()->GetFraisById(voyage);
    boxes.Script(MessageAnswer::Ok);
    cachee.PrintFeeDocument(voyageFrais, {e});
    EXPECT_EQ(boxes.Shown().last().text, kFraisSansCourrier);
    // Giving the fee a document type, in memory only, is what turns the refusal just above into a
    // print. The two pupils share one preview, so the total rises from 4 to 5.
    voyageFrais->TYPE_DOCUMENT = kDocumentSimple;
    cachee.SelectFee(voyageFrais, {e, main->Ecole()->GetEleveById(P[1])});
    ASSERT_EQ(apercus.apercus.size(), 5);
    EXPECT_EQ(apercus.apercus[4].titre, QStringLiteral("Document frais"));
}

TEST_F(FenetreListeTypeFrais, GroupRefundAndRefundFileFromTheButtons)
{
    TFrmListeTypeFrais *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Selectionne(*w, QStringLiteral("Rentrée"));
    const QString remboursements =
        QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FLG_REMBOURSEMENT = 1 AND FRAIS_ID = %1")
            .arg(rentree);
    QString retenue;
    // Answers each dialog opened during this test. retenue is captured by reference, so the text
    // set before a call is the one typed into that call's dialog, and an empty one leaves the
    // withholding untouched. Dialogs of another type are rejected. The result is read after the
    // click, so a refused amount is not reported as accepted.
    ScopedModalHandler dialogue([&](QDialog &d) {
        auto *g = qobject_cast<TFrmRemboursementGrouper *>(&d);
        if (!g)
            return int(QDialog::Rejected);
        if (!retenue.isEmpty()) {
            g->rbRetenue->setChecked(true);
            g->edRetenue->setText(retenue);
        }
        g->btnValider->click();
        return g->result();
    });
    // Three decimals: refused by the dialog, nothing written.
    retenue = QStringLiteral("12,345");
    boxes.Script(MessageAnswer::Ok);
    w->GroupRefund();
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Veuillez indiquer un montant valide"));
    EXPECT_EQ(Compte(remboursements), 0);
    // Withholding 5 of the 55 paid. Each of the fee's two pupils is shown in
    // turn in the program's progress window, gone once the refund is done.
    retenue = QStringLiteral("5");
    QStringList progres;
    // GroupRefund does not return until the refund is done, so the progress window can only be
    // seen from inside the call. A timer with a zero interval fires each time the refund lets
    // events through, and notes what is then on screen.
    QTimer observe;
    QObject::connect(&observe, &QTimer::timeout, [&progres] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TFrmInProgress *>(t); p && p->isVisible())
                progres << QStringLiteral("%1|%2|%3|%4/%5")
                               .arg(p->windowTitle(), p->lblHeading->text(), p->lblText2->text())
                               .arg(p->pbProgress->value())
                               .arg(p->pbProgress->maximum());
    });
    observe.start(0);
    w->GroupRefund();
    observe.stop();
    // The timer can fire several times on the same step, which leaves repeated notes.
    progres.removeDuplicates();
    const auto nom = [&](int i) { return main->Ecole()->GetEleveById(P[i])->GetNomPrenom(); };
    EXPECT_TRUE(progres.contains(QStringLiteral("Remboursement groupé|Rentrée|%1|1/2").arg(nom(0))))
        << progres.join(u'\n').toStdString();
    EXPECT_TRUE(progres.contains(QStringLiteral("Remboursement groupé|Rentrée|%1|2/2").arg(nom(1))))
        << progres.join(u'\n').toStdString();
    // The window must be gone and not merely hidden: topLevelWidgets lists hidden windows as well.
    for (QWidget *t : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TFrmInProgress *>(t), nullptr);
    // Both pupils were gone through, yet only one refund is written. Its amount is the 55 paid
    // less the 5 withheld, stored as -50 and shown in the list as a positive 50.
    EXPECT_EQ(Compte(remboursements), 1);
    EXPECT_EQ(Scalar(QStringLiteral(
                         "SELECT MONTANT FROM FRAIS_PAIEMENT WHERE FLG_REMBOURSEMENT = 1 AND FRAIS_ID = %1")
                         .arg(rentree))
                  .toDouble(),
              -50.0);
    EXPECT_FALSE(w->tvFrais->isColumnHidden(ColListeFrais::Rembourse));
    EXPECT_EQ(Ligne(w->tvFrais, QStringLiteral("Rentrée"))->text(ColListeFrais::Rembourse),
              TexteMontantListeFrais(Currency::FromInt(50)));

    // The refund file: its warning, then the file chosen.
    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("Remboursement.csv"));
    // The file chooser is a replaceable function reached by reference. The test puts in one that
    // returns its own path, then restores the old one before the assertions, as a failed ASSERT
    // would leave the test early and the replacement refers to a local.
    auto ancien = ChoixFichierRemboursementFrais();
    ChoixFichierRemboursementFrais() = [&](QWidget *) { return chemin; };
    boxes.Script(MessageAnswer::Ok);
    w->WriteRefundFile();
    ChoixFichierRemboursementFrais() = ancien;
    EXPECT_EQ(boxes.Shown().last().text, kAvertissementFichierRemboursement);
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The header is expected twice in a row with nothing between or after, each time in Latin-1
    // and ended by CRLF.
    const QByteArray entete = kEnteteFichierRemboursement.toLatin1() + "\r\n";
    EXPECT_EQ(f.readAll(), entete + entete); // paid in cash: no transfer to make
}
