// The staff meal account docked from the meals tab of a logged-in user: the
// member chosen in the staff tree, his tree and balance, meals entered with
// a quantity, a payment and a refund through their dialogs, and the
// refusals that write nothing.

#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/DocumentsSchema.h"
#include "fees/FeesSchema.h"
#include "fees/ui/Frm_Ajout_Paiement_Eleve.h"
#include "fees/ui/Frm_RemboursementRepas.h"
#include "kiosks/KiosksSchema.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/CompteRepas.h"
#include "meals/CompteRepasPersonnel.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "meals/DocumentsCompteRepas.h"
#include "meals/ui/DocumentsCompteRepas.h"
#include "meals/ui/Frm_CompteRepasPersonnel.h"
#include "meals/ui/SaisieCompteRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "documents/ui/TRapport.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// As the first base of the fixture it is constructed before RepasAnneeDb, so the three schemas are
// registered before the database fixture starts. The documents schema is needed here for the
// letters and receipts.
struct CptPersonnelSchemas
{
    CptPersonnelSchemas()
    {
        RegisterFeesSchema();
        RegisterKiosksSchema();
        RegisterDocumentsSchema();
    }
};

// A staff member with a meal of October (3,50) and a 20,00 cash payment.
class CptPersonnelFenetre : private CptPersonnelSchemas, public RepasAnneeDb
{
protected:
    CptPersonnelFenetre()
    {
        // These settings are global to the process, so they are given known values here instead of
        // keeping what an earlier test left.
        GlobalParams.V_REPAS.clear();
        GlobalParams.FLG_RESERV = false;
        GlobalParams.REPAS_LMV = 0;
        membre = school.staffIds.first();
        // The meal and the payment are saved to the database before any window exists, so the
        // account finds them when the member is chosen. Together they give the opening balance of
        // 2000 - 350 = 1650 cents.
        TRepasEleves repasAnnee(kYear, false);
        auto *r = new TRepasEleve;
        r->PERSONNEL_ID = membre;
        r->REPAS_TYPE_ID = repas.id;
        r->DATE_REPAS = Day(2024, 10, 3);
        r->COUT = Cents(350);
        r->FLG_REPAS_PRIS = true;
        repasAnnee.Add(r);
        EXPECT_TRUE(repasAnnee.Save());
        TRepasPaiements paiements(kYear);
        auto *p = new TRepasPaiement;
        p->PERSONNEL_ID = membre;
        p->TYPE_PAIEMENT = kPaiementRepasLiquide;
        p->MONTANT = Cents(2000);
        p->DATE_PAIEMENT = Day(2024, 10, 1);
        p->ANNEE_SCOLAIRE = kYear;
        paiements.AddSansControle(p);
        EXPECT_TRUE(paiements.Save());
        InstallCompteRepasPersonnelCommand();
    }
    // The window is closed before its command is unregistered, and the global user is reset so
    // that the rights granted in Ouvre() do not reach another test.
    ~CptPersonnelFenetre() override
    {
        main.reset();
        UnregisterModuleCommand(QStringLiteral("SpeedButton41"));
        CurrentUser = TUser();
    }

    // Opens the account through the real command of the meals tab. No member is chosen yet: a test
    // must call Selectionne() before it enters anything, unless it checks that very refusal.
    TFrmCompteRepasPersonnel *Ouvre()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Repas")), QSize(1400, 900));
        auto *commande = main->barModule->findChild<QAction *>(QStringLiteral("SpeedButton41"));
        EXPECT_NE(commande, nullptr);
        // EXPECT does not stop the function, so this return avoids triggering a null action. The
        // callers assert on the result.
        if (!commande)
            return nullptr;
        commande->trigger();
        QCoreApplication::processEvents();
        // The rights are given after the window is docked and before the test presses any of its
        // buttons.
        CurrentUser.DroitFinance = true;
        CurrentUser.CompteRepasUtilisateur = true;
        return qobject_cast<TFrmCompteRepasPersonnel *>(main->DockedForm());
    }

    // Chooses the member as a user would, through the staff tree of the main window. The account
    // window follows that selection, so events are processed before returning. A member not found
    // is a failure that does not stop the test.
    void Selectionne(int personnelId)
    {
        for (QTreeWidgetItemIterator it(main->tvPersonnel); *it; ++it)
            if (const TPersonnel *p = NodePersonnel(*it); p && p->Id == personnelId) {
                main->tvPersonnel->setCurrentItem(*it);
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "staff member not in the tree";
    }

    // Returns the first node, depth first, whose first column is exactly this label, or null.
    // Callers assert that the node exists before reading it, or expect null when a section should
    // have disappeared.
    static QTreeWidgetItem *Ligne(TFrmCompteRepas &f, const QString &libelle)
    {
        for (QTreeWidgetItemIterator it(f.tvRepas); *it; ++it)
            if ((*it)->text(0) == libelle)
                return *it;
        return nullptr;
    }
    // The statement must contain the parameter :iId and return a single row.
    static int Scalaire(const QString &sql, int id)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    // This count and the next read the tables, so they show what was written and not what the
    // window displays.
    int RepasDuMembre() const
    {
        return Scalaire(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE PERSONNEL_ID = :iId"), membre);
    }
    int PaiementsDuMembre() const
    {
        return Scalaire(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE PERSONNEL_ID = :iId"), membre);
    }
    // The balance is shown in the third header column of the totals tree, not in one of its rows.
    static QString Balance(TFrmCompteRepas &f) { return f.tvTotaux->headerItem()->text(2); }

    int membre = 0;
    std::unique_ptr<TFrmMain> main;
};

} // namespace

// The balance is followed through each step: 16,50 at the start, 6,00 once three meals at 3,50 are
// added, then 13,50 after a transfer of 7,50.
TEST_F(CptPersonnelFenetre, MemberChosenInTheStaffTreeAddsMealsByQuantityAndAPayment)
{
    TFrmCompteRepasPersonnel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Compte individuel repas du membre du personnel"));
    EXPECT_FALSE(main->tvPersonnel->isHidden());
    Selectionne(membre);
    // When no member is chosen the comparison is made with 0, so the test fails cleanly instead of
    // reading through a null pointer.
    ASSERT_EQ(f->Personnel() ? f->Personnel()->Id : 0, membre);
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(2000 - 350)));
    ASSERT_NE(Ligne(*f, kSectionPaiementsRepas), nullptr);
    EXPECT_EQ(Ligne(*f, kSectionPaiementsRepas)->text(2), FormatAmount(Cents(2000)));
    ASSERT_NE(Ligne(*f, QStringLiteral("Octobre")), nullptr);
    EXPECT_TRUE(f->miTransfererPaiement->isVisible() == false);

    // Three meals at once: three rows, three numbers, one month row.
    TSaisieCompteRepas &s = TSaisieCompteRepas::De(*f);
    f->PopupButton972Click();
    ASSERT_FALSE(f->panModeAjout->isHidden());
    EXPECT_EQ(f->edQuantite->text(), QStringLiteral("1"));
    // findText() gives -1 for an unknown label, which would leave the combo box without a
    // selection.
    s.cmbTypeRepas->setCurrentIndex(s.cmbTypeRepas->findText(QStringLiteral("Repas chaud")));
    s.mcalenderAjoutRepas->setSelectedDate(QDate(2025, 1, 10));
    {
        // Refused quantity: told, nothing written.
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        // 60 is above the limit of 50. The count stays at 1, the October meal of the fixture.
        f->edQuantite->setText(QStringLiteral("60"));
        s.btnSauvegarder->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Veuillez indiquer une quantité entre 1 et 50."));
        EXPECT_EQ(RepasDuMembre(), 1);
    }
    // The refusal left the entry panel as it was, so the meal type and the date still apply and
    // only the quantity is changed.
    f->edQuantite->setText(QStringLiteral("3"));
    s.btnSauvegarder->click();
    const QList<StoredMeal> janvier = Stored(true, membre, Day(2025, 1, 10));
    ASSERT_EQ(janvier.size(), 3);
    // A quantity of 3 is stored as three separate meals with their own ids, not as one row with a
    // count.
    EXPECT_NE(janvier[0].id, janvier[1].id);
    ASSERT_NE(Ligne(*f, QStringLiteral("Janvier")), nullptr);
    EXPECT_EQ(Ligne(*f, QStringLiteral("Janvier"))->childCount(), 3);
    // The October meal and the three new ones make 4 x 350 = 1400 cents, which leaves 600 of the
    // 2000 paid.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(2000 - 4 * 350)));
    EXPECT_EQ(f->edQuantite->text(), QStringLiteral("3")); // kept for the next entry

    // A payment by transfer: no receipt, his row, the balance.
    {
        // Answers the modal dialog in place of a user. The cast to a reference throws if another
        // dialog opens, so a wrong dialog cannot pass unnoticed.
        ScopedModalHandler dialogue([](QDialog &d) {
            auto &p = dynamic_cast<TFrmAjoutPaiementEleve &>(d);
            p.edMontant->setText(QStringLiteral("7,5"));
            // The payment type constant serves directly as the combo index, so the entries must
            // keep the order of the constants.
            p.cmbTypePaiement->setCurrentIndex(kPaiementRepasVirement);
            p.btnValider->click();
            return p.result();
        });
        f->PopupButton975Click();
    }
    EXPECT_EQ(PaiementsDuMembre(), 2);
    // The new payment is expected to be the selected row after the dialog closes, which is how the
    // test gets hold of it.
    TRepasPaiement *nouveau = f->PaiementSelectionne();
    ASSERT_NE(nouveau, nullptr);
    EXPECT_EQ(nouveau->PERSONNEL_ID, membre);
    // A payment names either a staff member or a pupil, and the unused id stays 0.
    EXPECT_EQ(nouveau->ELEVE_ID, 0);
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(2000 + 750 - 4 * 350)));
    // The section's total adds both payments: 2000 + 750 = 2750 cents.
    EXPECT_EQ(Ligne(*f, kSectionPaiementsRepas)->text(2), FormatAmount(Cents(2750)));

    // Selecting the October meal only prepares the picture taken below.
    f->tvRepas->setCurrentItem(Ligne(*f, QStringLiteral("Octobre"))->child(0));
    QCoreApplication::processEvents();
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    EXPECT_TRUE(main->grab().save(QStringLiteral("/tmp/shots/compte-repas-personnel.png")));
}

TEST_F(CptPersonnelFenetre, RefundAndDeletionsThenPastYearRefusesEverything)
{
    TFrmCompteRepasPersonnel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    {
        // Nobody chosen yet.
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        // With no member chosen the click ends in a message and no entry is started.
        f->PopupButton972Click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Veuillez sélectionner un membre du personnel."));
    }
    Selectionne(membre);
    {
        ScopedModalHandler dialogue([](QDialog &d) {
            auto &r = dynamic_cast<TFrmRemboursementRepas &>(d);
            r.edMontant->setText(QStringLiteral("12,50"));
            r.rbVirement->setChecked(true);
            r.btnValider->click();
            return r.result();
        });
        f->PopupButton971Click();
    }
    // The refund just entered is expected to be the selected row. The pointer is used again at the
    // end of the test.
    TRepasPaiement *r = f->RemboursementSelectionne();
    ASSERT_NE(r, nullptr);
    // A refund is a payment with a negative amount, so the balance is a plain sum: 2000 - 1250 -
    // 350 = 400 cents.
    EXPECT_EQ(r->MONTANT, -Cents(1250));
    EXPECT_EQ(r->TYPE_PAIEMENT, kPaiementRepasVirement);
    EXPECT_EQ(r->PERSONNEL_ID, membre);
    EXPECT_EQ(Ligne(*f, kSectionRemboursementsRepas)->text(2), FormatAmount(-Cents(1250)));
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(2000 - 1250 - 350)));

    // The meal deleted: logged with teacher 0.
    f->tvRepas->setCurrentItem(Ligne(*f, QStringLiteral("Octobre"))->child(0));
    {
        ScriptedMessageResponder boxes({MessageAnswer::Yes});
        f->miSupprimerRepas->trigger();
    }
    // The meal leaves REPAS_ELEVE, and the next check finds its trace in REPAS_ELEVE_SUPPRIMER.
    EXPECT_EQ(RepasDuMembre(), 0);
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER WHERE PERSONNEL_ID = :iId AND "
                                      "PROF_ID = 0"),
                       membre),
              1);
    // That was the member's only meal, so the whole section disappears from the tree.
    EXPECT_EQ(Ligne(*f, kSectionCommandesRepas), nullptr);

    // A past year: meals, payments and refunds refused, nothing written.
    main->Ecole()->AnneePassee = true;
    // Counted before the refused attempts, to prove below that none of them added or removed a
    // row.
    const int paiements = PaiementsDuMembre();
    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok});
        f->PopupButton972Click();
        f->PopupButton975Click();
        f->PopupButton971Click();
        ASSERT_EQ(boxes.Shown().size(), 3);
        for (const MessageRequest &m : boxes.Shown())
            EXPECT_EQ(m.text, QStringLiteral("Impossible de modifier dans une année antérieure."));
    }
    // Deletion acts on the current selection, so the refund must be selected again.
    f->SelectionneObjet(r);
    {
        // Deleting asks for confirmation first and only then refuses the past year, hence two
        // answers and a check on the last box. The three entry buttons above refuse at once.
        ScriptedMessageResponder boxes({MessageAnswer::Yes, MessageAnswer::Ok});
        f->miSupprimerRemboursement->trigger();
        EXPECT_EQ(boxes.Shown().back().text, QStringLiteral("Impossible de modifier dans une année antérieure."));
    }
    EXPECT_EQ(PaiementsDuMembre(), paiements);
    EXPECT_TRUE(f->panModeAjout->isHidden());
    main->Ecole()->AnneePassee = false;
}

// What a kiosk wrote shows after "Actualiser"; a cash payment with its
// receipt ticked prints the receipt, whose text names the amount and the
// user's function.
TEST_F(CptPersonnelFenetre, RefreshShowsKioskMealsAndTheReceiptPrints)
{
    TFrmCompteRepasPersonnel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // The name and function change after the session has opened, so the receipt can show them only
    // if they are read later than the login.
    DataModule1->DBItm->Execute(QStringLiteral(
        "UPDATE UTILISATEUR SET NOM = 'Durand', PRENOM = 'Anne', FONCTION = 'économe' WHERE USER_CODE = 'SECR'"));
    Selectionne(membre);
    {
        // Separate lists write straight to the database, as another program would, and the lists
        // held by the open window know nothing of it.
        TRepasEleves kiosque(kYear, false);
        auto *r = new TRepasEleve;
        r->PERSONNEL_ID = membre;
        r->REPAS_TYPE_ID = sandwich.id;
        r->DATE_REPAS = Day(2025, 1, 14);
        r->COUT = Cents(280);
        r->FLG_REPAS_PRIS = true;
        kiosque.Add(r);
        ASSERT_TRUE(kiosque.Save());
        TRepasPaiements borne(kYear);
        auto *p = new TRepasPaiement;
        p->PERSONNEL_ID = membre;
        p->TYPE_PAIEMENT = 4;
        p->MONTANT = Cents(1000);
        p->DATE_PAIEMENT = Day(2025, 1, 14);
        p->ANNEE_SCOLAIRE = kYear;
        borne.AddSansControle(p);
        ASSERT_TRUE(borne.Save());
    }
    // Still the old balance: the window does not notice the new rows until it is refreshed.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(2000 - 350)));
    f->btnRefresh->click();
    // 3000 cents paid less 350 and 280 for the meals gives 2370.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(2000 + 1000 - 350 - 280)));
    ASSERT_NE(Ligne(*f, QStringLiteral("Janvier")), nullptr);
    EXPECT_EQ(Ligne(*f, kSectionPaiementsRepas)->childCount(), 2);

    std::vector<QStringList> apercus;
    SetReportPreviewHandler([&](TReportDocument &doc) {
        QStringList textes;
        // The document may arrive before its pages are laid out, and there is no text to read
        // until it is prepared.
        if (!doc.IsPrepared())
            EXPECT_TRUE(doc.Prepare()) << qPrintable(doc.ErrorText());
        const QString page = doc.Pages().empty() ? QString() : doc.Pages().at(0).Texts().join(QLatin1Char(' '));
        // Keeps only the expected fragments found on the first page, in this fixed order. If one
        // is missing, the final comparison shows which, without printing the whole page.
        for (const QString &t : {QStringLiteral("Reçu de paiement"), QStringLiteral("20,00 €"),
                                 QStringLiteral("de économe"), QStringLiteral("Durand")})
            if (page.contains(t))
                textes << t;
        apercus.push_back(textes);
        return true;
    });
    // Removes the handler on leaving the test, even when an ASSERT returns early. It is declared
    // after the list the handler fills, so it is destroyed first and no handler is left with a
    // dangling reference.
    struct RemiseApercu
    {
        ~RemiseApercu() { SetReportPreviewHandler(nullptr); }
    } remise;
    {
        ScopedModalHandler dialogue([](QDialog &d) {
            auto &p = dynamic_cast<TFrmAjoutPaiementEleve &>(d);
            p.edMontant->setText(QStringLiteral("20"));
            p.cmbTypePaiement->setCurrentIndex(kPaiementRepasLiquide);
            p.btnValider->click();
            return p.result();
        });
        f->PopupButton975Click();
    }
    // One cash payment must give exactly one printed document.
    ASSERT_EQ(apercus.size(), 1u);
    EXPECT_EQ(apercus[0], (QStringList{QStringLiteral("Reçu de paiement"), QStringLiteral("20,00 €"),
                                       QStringLiteral("de économe"), QStringLiteral("Durand")}));
}

// The print wizard's offer of the staff account, then each document of it
// for the member shown: previewed, or the reason nothing is printed.
TEST_F(CptPersonnelFenetre, StaffDocumentsThroughThePrintWizard)
{
    TFrmCompteRepasPersonnel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(membre);
    struct Recepteur : QObject
    {
        QStringList reports;
        // Each flag starts at the opposite of what is expected, so an offer that never arrives, or
        // that leaves a flag unset, makes the checks fail.
        bool eleves = true, classes = true, periode = false, professeurs = true, personnel = false;
        int choisi = 0;
        QObject *sender = nullptr;
        // Other events give null from FromEvent() and are ignored.
        void customEvent(QEvent *e) override
        {
            if (TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(e)) {
                reports = o->Reports;
                eleves = o->ChooseStudents;
                classes = o->ChooseClasses;
                periode = o->ChoosePeriod;
                professeurs = o->ChooseTeachers;
                personnel = o->ChooseStaff;
                choisi = o->SelectedId;
                sender = o->Sender;
            }
        }
    } recepteur;
    RegisterMessageReceiver(&recepteur);
    TWindowMessage demande(MSG_IMPRESSION);
    // sendEvent() returns only after the window has handled the request, so the offer must have
    // reached the receiver by then. The receiver is a local object and is unregistered straight
    // afterwards.
    QCoreApplication::sendEvent(f, &demande);
    UnregisterMessageReceiver(&recepteur);
    ASSERT_EQ(recepteur.reports.size(), 6);
    EXPECT_EQ(recepteur.reports.value(1), QStringLiteral("Relevé des repas pour le personnel"));
    EXPECT_EQ(recepteur.reports.value(3), QStringLiteral("Relevé de compte (tous le personnel)"));
    EXPECT_TRUE(recepteur.periode && recepteur.personnel);
    EXPECT_FALSE(recepteur.eleves || recepteur.classes || recepteur.professeurs);
    EXPECT_EQ(recepteur.choisi, membre);
    EXPECT_EQ(recepteur.sender, f);

    QString titre;
    QString textes;
    // Keeps the title of the last document and adds up the text of its pages. Both strings are
    // cleared before each case.
    SetReportPreviewHandler([&](TReportDocument &document) {
        if (!document.IsPrepared())
            EXPECT_TRUE(document.Prepare()) << qPrintable(document.ErrorText());
        titre = document.Title();
        for (const TReportPage &p : document.Pages())
            textes += p.Texts().join(u' ');
        return true;
    });
    struct RemiseApercu
    {
        ~RemiseApercu() { SetReportPreviewHandler(nullptr); }
    } remise;
    TPrintChoiceMessage choix;
    // One message serves every case and only ReportIndex changes. October holds both the fixture's
    // meal of the 3rd and its payment of the 1st.
    choix.Selection = {{QStringLiteral("membre"), main->Ecole()->GetPersonnels()->GetById(membre)}};
    choix.From = Day(2024, 10, 1);
    choix.To = Day(2024, 10, 31);
    // An empty titre means that no preview is expected, an empty texte that the content is not
    // checked, and an empty message that no box may appear. The first document is tried twice,
    // without and with document 102 in use.
    struct Case
    {
        int index;
        bool modele102;
        QString titre, texte, message;
    } cases[] = {
        {kDocPersonnelApprovisionnement, false, QStringLiteral("Document de réapprovisionnement de compte"), {}, {}},
        {kDocPersonnelApprovisionnement, true, {}, {}, QStringLiteral("Le modèle de document 102 est introuvable.")},
        {kDocPersonnelReleveRepas, false, QStringLiteral("Relevé des repas"), QStringLiteral("Repas chaud"), {}},
        // The member is not billed.
        {kDocPersonnelFacture, false, {}, {}, kAucunRepasFacturePersonnel},
        {kDocPersonnelReleveCompte, false, QStringLiteral("Relevé des repas du 1 octobre 2024 au 31 octobre 2024"),
         QStringLiteral("Votre compte repas présente un solde positif"), {}},
        // In credit, and never refunded.
        {kDocPersonnelFactureNegatifs, false, {}, {}, kAucuneInformationPeriode},
        {kDocPersonnelRecapRemboursements, false, {}, {}, kAucuneInformationPeriode},
    };
    for (const Case &c : cases) {
        // Adds the document's index to any failure message, since all cases share the same checks.
        SCOPED_TRACE(c.index);
        GlobalParams.PRJ_DOCUSE = c.modele102;
        // The school's user document 102 removed: its letter cannot be printed.
        if (c.modele102)
            DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = 102"));
        titre.clear();
        textes.clear();
        // A single answer is ready for the refusals. A case that prints must leave it unused,
        // which is checked below.
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        choix.ReportIndex = c.index;
        QCoreApplication::sendEvent(f, &choix);
        // For a refused document both sides are empty, which proves that no preview was shown.
        EXPECT_EQ(titre, c.titre);
        if (!c.texte.isEmpty())
            EXPECT_TRUE(textes.contains(c.texte)) << qPrintable(textes);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.Shown().isEmpty());
        } else {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown()[0].text, c.message);
        }
    }
    // The setting is global, so it is put back for the tests that follow.
    GlobalParams.PRJ_DOCUSE = false;
}
