// The top-up and reminder letters of the meal balances (the one builder the
// enrolment documents share), their preview and reminder log, and the print
// offer of the pupil meal account docked from the meals tab.

#include "core/PaymentReference.h"
#include "core/base/Messages.h"
#include "documents/SmsRoutes.h"
#include "meals/RappelsRepas.h"
#include "documents/Class_DocUsers.h"
#include "documents/DocumentsSchema.h"
#include "documents/ui/ReportTreeItems.h"
#include "fees/FeesSchema.h"
#include "kiosks/KiosksSchema.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "meals/ui/DocumentsCompteRepas.h"
#include "meals/ui/Frm_CompteRepas.h"
#include "meals/ui/RappelsRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "students/ui/DocumentsInscription.h"
#include "students/ui/Etudiant_Impression.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>

namespace {

// Drives the meal letters, the docked meal account and the SMS reminders through the production
// calls, and checks what comes out as report fields, page texts, message boxes and log rows. The
// fixture fills GlobalParams, DOCUMENTS and one staff member before it loads the school year,
// because the letters draw on all three. Printing ends in a preview handler that a test installs
// to copy out titles and pages, while a scripted responder answers the message boxes. The handler,
// GlobalParams and CurrentUser are global state, so a test sets what it needs and the fixture's
// destructor drops the handler and the user.
struct LettresRepasSchemas
{
    LettresRepasSchemas()
    {
        RegisterFeesSchema();
        RegisterKiosksSchema();
        RegisterDocumentsSchema();
    }
};

// Base classes are constructed in the order they are listed, so the schemas are registered before
// the RepasAnneeDb constructor runs. Swapping the two bases would reverse that.
class LettresRepas : private LettresRepasSchemas, public RepasAnneeDb
{
protected:
    LettresRepas()
    {
        GlobalParams.V_REPAS.clear();
        // Its length matters: the transfer form has sixteen account boxes, so this value fills CB1
        // to CB14 and leaves CB15 and CB16 blank.
        GlobalParams.REPA_COMPT = QStringLiteral("BE685390075470"); // 14 characters
        GlobalParams.REPA_BIC = QStringLiteral("GKCCBEBB");
        GlobalParams.REPA_ECOLE = QStringLiteral("Institut des Deux Rives");
        GlobalParams.REPA_ADRES = QStringLiteral("Rue des Deux Rives 12");
        GlobalParams.REPA_CP = QStringLiteral("5000");
        GlobalParams.REPA_LOCAL = QStringLiteral("Namur");
        // A whole number here is printed as money: 5 becomes "5,00 €" in SeuilAlerte.
        GlobalParams.REPA_ALERT = 5;
        GlobalParams.REPA_LIMIT = 0;
        // With this off the letter texts come from the DOCUMENTS rows written below; the reminder
        // test turns it on to reach the user documents instead.
        GlobalParams.PRJ_DOCUSE = false;
        // Four codes are cleared but three are written back. APP_REPAS2 stays absent, which gives
        // the fundamental letter its case of an empty text and no address block.
        Exec(QStringLiteral("DELETE FROM DOCUMENTS WHERE CODE_DOC IN ('APP_REPAS', 'RAP_REPAS', 'APP_REPAS2', "
                            "'REPA_PERSO')"));
        Document(QStringLiteral("APP_REPAS"), QStringLiteral("Merci d'approvisionner le compte."), true);
        Document(QStringLiteral("RAP_REPAS"), QStringLiteral("Rappel : le compte repas est bas."), false);
        Document(QStringLiteral("REPA_PERSO"), QStringLiteral("Votre compte repas est bas."), true);
        // The row goes in before LoadYear, so the loaded school can find member 501 by id. The
        // same 501 goes into the staff payment reference.
        Exec(QStringLiteral("INSERT INTO PERSONNEL (PERSONNEL_ID, NOM, PRENOM, ADRESSE, NUMERO, CODE_POSTAL, "
                            "LOCALITE, CODE_PAYS) VALUES (501, 'Dupont', 'Anne', 'Rue Haute', '3', '5000', "
                            "'Namur', 'B')"));
        ecole = LoadYear();
        // The pupil belongs to the loaded school and is not deleted here, so the pointer is good
        // as long as ecole is.
        mineur = PupilOfClass(*ecole, 'P');
    }
    ~LettresRepas() override
    {
        // The handlers capture locals of the test body by reference, and those are gone by now, so
        // the handler goes first. The main window is then destroyed while its user is still set,
        // and CurrentUser is blanked last for the next test.
        SetReportPreviewHandler({});
        main.reset();
        CurrentUser = TUser();
    }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }
    // Values are bound as parameters, so a text such as "Merci d'approvisionner" needs no doubled
    // apostrophe, unlike SQL passed to Exec. The address flag is stored as the text 1 or 0.
    static void Document(const QString &code, const QString &texte, bool adresse)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO DOCUMENTS (CODE_DOC, CONTENU, FLG_ADRESSE) VALUES (:c, :t, :a)"));
        q.ParamByName(QStringLiteral("c")).SetAsString(code);
        q.ParamByName(QStringLiteral("t")).SetAsString(texte);
        q.ParamByName(QStringLiteral("a")).SetAsString(adresse ? QStringLiteral("1") : QStringLiteral("0"));
        q.ExecSQL();
    }
    // Looks a value up in a list of "name=value" entries and returns the first match. The equals
    // sign is part of the prefix, so COMMUNICATION1 does not match COMMUNICATION10. A missing name
    // gives "<absent>", which keeps it apart from a field that is present but empty.
    static QString Champ(const QStringList &champs, const QString &nom)
    {
        for (const QString &f : champs)
            if (f.startsWith(nom + u'='))
                return f.mid(nom.size() + 1);
        return QStringLiteral("<absent>");
    }

    std::unique_ptr<TEcole> ecole;
    // Taken from class P, and expected to give IsMajeur 0 in the letters.
    TEleve *mineur = nullptr;
    std::unique_ptr<TFrmMain> main;
};

// Each kind of letter: its report name, text, address flag, the person's
// variables and the transfer form's boxes.
TEST_F(LettresRepas, VariablesPerKindOfLetter)
{
    ASSERT_NE(mineur, nullptr);
    TPersonnel *membre = ecole->GetPersonnels()->GetById(501);
    ASSERT_NE(membre, nullptr);
    // Raw currency values carry four decimals: -32000 is -3,20 € and 15000 is 1,50 €. Different
    // amounts for the two people show whose balance was printed.
    mineur->SoldeRepasCache = Currency::FromRaw(-32000);
    membre->SoldeRepasCache = Currency::FromRaw(15000);
    struct Case
    {
        int lettre;
        QString titre, texte, coordonnee;
        bool personnel;
    } cases[] = {
        {kLettreRepasApprovisionnement, QStringLiteral("Document de réapprovisionnement de compte"),
         QStringLiteral("Merci d'approvisionner le compte."), QStringLiteral("1"), false},
        {kLettreRepasRappel, QStringLiteral("Document de rappel"), QStringLiteral("Rappel : le compte repas est bas."),
         QStringLiteral("0"), false},
        // No text written for it: an empty text, no address block.
        {kLettreRepasFondamental, QStringLiteral("Document de réapprovisionnement de compte au fondamental"),
         QString(), QStringLiteral("0"), false},
        {kLettreRepasPersonnel, QStringLiteral("Document de réapprovisionnement de compte"),
         QStringLiteral("Votre compte repas est bas."), QStringLiteral("1"), true},
    };
    const TDocUsers docs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lettre);
        QTreeWidget arbre;
        QStringList manquants;
        // One of the two pointers is set and the other null, which tells the builder whether the
        // letter is for a staff member or a pupil. The third member is left at its default here,
        // so the cached balance is printed.
        const TPersonneLettreRepas p = c.personnel ? TPersonneLettreRepas{nullptr, membre}
                                                   : TPersonneLettreRepas{mineur, nullptr};
        const TDocumentInscription d = ConstruitLettresRepas(&arbre, {p}, c.lettre, nullptr, *ecole, docs,
                                                             LitValeursEcole(), Day(2025, 1, 15), manquants);
        EXPECT_EQ(d.Modele, QStringLiteral("DocRepasApprovisionement"));
        EXPECT_EQ(d.Titre, c.titre);
        EXPECT_TRUE(manquants.isEmpty());
        // One text for the whole document, however many people are in the tree; the people are the
        // tree's top-level items.
        ASSERT_EQ(d.Rtf.size(), 1);
        // The text is held as Latin-1 bytes, so it is decoded before it is compared.
        EXPECT_EQ(QString::fromLatin1(d.Rtf[0]), c.texte);
        EXPECT_EQ(d.Logo, !c.personnel);
        ASSERT_EQ(arbre.topLevelItemCount(), 1);
        const QStringList champs = ReportItemFields(arbre.topLevelItem(0));
        EXPECT_EQ(Champ(champs, QStringLiteral("COORDONNEE")), c.coordonnee);
        EXPECT_EQ(Champ(champs, QStringLiteral("IsMajeur")), QStringLiteral("0"));
        // The first number separates the two kinds of account, 90 for staff and 99 for pupils, so
        // a staff member and a pupil with the same id get different references.
        const QString com = c.personnel ? GetCommunicationStructuree(90, 501)
                                        : GetCommunicationStructuree(99, mineur->ELEVE_ID);
        EXPECT_EQ(Champ(champs, QStringLiteral("CommunicationStructuree")), com);
        // Joins the twenty single-character boxes and expects the whole reference back,
        // punctuation included. A missing box would add "<absent>" and fail the comparison, and
        // the check on box 21 shows that the series stops there.
        QString cases20;
        for (int n = 1; n <= 20; ++n)
            cases20 += Champ(champs, QStringLiteral("COMMUNICATION%1").arg(n));
        EXPECT_EQ(cases20, com);
        EXPECT_EQ(Champ(champs, QStringLiteral("COMMUNICATION21")), QStringLiteral("<absent>"));
        if (c.personnel) {
            // The staff name is printed as stored, while the pupil's is put in capitals in the
            // other branch.
            EXPECT_EQ(Champ(champs, QStringLiteral("Nom")), QStringLiteral("Dupont"));
            EXPECT_EQ(Champ(champs, QStringLiteral("AdresseResponsable")), QStringLiteral("Rue Haute 3"));
            EXPECT_EQ(Champ(champs, QStringLiteral("PaysResponsable")), QStringLiteral("B"));
            EXPECT_EQ(Champ(champs, QStringLiteral("SoldeRepas")), QStringLiteral("1,50 €"));
            // A staff member has no class or school year, and these fields are left out rather
            // than sent empty.
            EXPECT_EQ(Champ(champs, QStringLiteral("Classe")), QStringLiteral("<absent>"));
            EXPECT_EQ(Champ(champs, QStringLiteral("AnneeScolaire")), QStringLiteral("<absent>"));
        } else {
            EXPECT_EQ(Champ(champs, QStringLiteral("Nom")), mineur->NOM.toUpper());
            EXPECT_EQ(Champ(champs, QStringLiteral("Classe")), mineur->Classe->GetLibelle());
            EXPECT_EQ(Champ(champs, QStringLiteral("SoldeRepas")), QStringLiteral("-3,20 €"));
            EXPECT_EQ(Champ(champs, QStringLiteral("SeuilAlerte")), QStringLiteral("5,00 €"));
        }
        // Report-wide boxes: the 14-character account leaves two blanks;
        // the date is blank and the amount never filled.
        EXPECT_EQ(Champ(d.Variables, QStringLiteral("CB14")), QStringLiteral("0"));
        EXPECT_EQ(Champ(d.Variables, QStringLiteral("CB15")), QStringLiteral(" "));
        EXPECT_EQ(Champ(d.Variables, QStringLiteral("CB16")), QStringLiteral(" "));
        EXPECT_EQ(Champ(d.Variables, QStringLiteral("DATE1")), QStringLiteral(" "));
        EXPECT_EQ(Champ(d.Variables, QStringLiteral("EURO1")), QStringLiteral("<absent>"));
        // The second address line is boxed one character at a time too: 5 is the first digit of
        // the postcode 5000, where the street would have given R.
        EXPECT_EQ(Champ(d.Variables, QStringLiteral("2ADRESSE1")), QStringLiteral("5"));
    }
    // The staff account's letter prints the balance it computed, not the cached one.
    {
        QTreeWidget arbre;
        QStringList manquants;
        // The third member carries a computed balance: 125000 raw is 12,50 €. The cache still
        // holds 15000, so a letter that read it would print 1,50 €.
        const TPersonneLettreRepas p{nullptr, membre, Currency::FromRaw(125000)};
        ConstruitLettresRepas(&arbre, {p}, kLettreRepasPersonnel, nullptr, *ecole, docs, LitValeursEcole(),
                              Day(2025, 1, 15), manquants);
        ASSERT_EQ(arbre.topLevelItemCount(), 1);
        EXPECT_EQ(Champ(ReportItemFields(arbre.topLevelItem(0)), QStringLiteral("SoldeRepas")), QStringLiteral("12,50 €"));
    }
    // A longer account is cut at 16 boxes.
    GlobalParams.REPA_COMPT = QStringLiteral("BE68539007547034XXXX");
    QTreeWidget arbre;
    QStringList manquants;
    const TDocumentInscription d = ConstruitLettresRepas(&arbre, {TPersonneLettreRepas{mineur, nullptr}}, 0, nullptr,
                                                         *ecole, docs, LitValeursEcole(), Day(2025, 1, 15), manquants);
    EXPECT_EQ(Champ(d.Variables, QStringLiteral("CB16")), QStringLiteral("4"));
    EXPECT_EQ(Champ(d.Variables, QStringLiteral("CB17")), QStringLiteral("<absent>"));
}

// The reminder letters previewed, one page a pupil, then logged on yes; a
// missing user document prints nothing. The first letter is kept as a
// picture.
TEST_F(LettresRepas, PrintedRemindersAreLoggedOnYes)
{
    QList<TEleve *> eleves;
    // Takes the first two pupils that exist in the loaded year and have a class. Their order here
    // is the order of the pages, which the check on the second page relies on.
    for (int id : school.studentIds)
        if (TEleve *e = ecole->GetEleveById(id); e && e->Classe && eleves.size() < 2)
            eleves << e;
    ASSERT_EQ(eleves.size(), 2);
    std::vector<TReportPage> pages;
    QString titre;
    // Stands in for the preview window. The title and pages are copied out because the checks run
    // after the printing call has returned. It returns true in both runs, and both go on to the
    // question about logging.
    SetReportPreviewHandler([&](TReportDocument &document) {
        EXPECT_TRUE(document.IsPrepared()) << document.ErrorText().toStdString();
        titre = document.Title();
        pages = document.Pages();
        return true;
    });
    // Counts over the whole table, not per pupil, so the figures below depend on no such row
    // existing at the start; the 0 after the first run confirms it.
    auto journal = [] {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_ELEVE WHERE TYPE_COMMUNIC = 1"));
        q.Open();
        return q.Fields(0).AsInteger();
    };
    {
        // Each run has its own responder in its own block, so Shown holds the boxes of that run
        // alone.
        ScriptedMessageResponder boxes({MessageAnswer::No});
        PrintBalanceLetters(*ecole, eleves, 1, nullptr);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Voulez vous enregistrer les rappels ?"));
        EXPECT_EQ(journal(), 0);
    }
    EXPECT_EQ(titre, QStringLiteral("Document de rappel"));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0].Texts().join(u' ').contains(QStringLiteral("Rappel : le compte repas est bas.")));
    EXPECT_TRUE(pages[1].Texts().join(u' ').contains(eleves[1]->PRENOM));
    {
        ScriptedMessageResponder boxes({MessageAnswer::Yes});
        PrintBalanceLetters(*ecole, eleves, 1, nullptr);
        // The same two pupils are printed again, and Yes adds one row for each: the count goes
        // from 0 to 2.
        EXPECT_EQ(journal(), 2);
    }
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    // The page size and the painter use the same factor, about 1.64 pixels for one page unit, so
    // the drawing fills the image exactly. Changing one without the other would crop the page or
    // leave a margin.
    const QSizeF taille = pages[0].size * (150.0 / 25.4 / 3.6);
    QImage image(taille.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.scale(150.0 / 25.4 / 3.6, 150.0 / 25.4 / 3.6);
        DrawReportPage(painter, pages[0]);
    }
    EXPECT_TRUE(image.save(QStringLiteral("/tmp/shots/lettre-repas.png")));

    // The school uses user documents and lacks the reminder's: nothing printed.
    Exec(QStringLiteral("DELETE FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = 103"));
    GlobalParams.PRJ_DOCUSE = true;
    // Emptied because it still holds the title of the last preview; if it is empty after the call,
    // no preview was asked for.
    titre.clear();
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    PrintBalanceLetters(*ecole, eleves, 1, nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Le modèle de document 103 est introuvable."));
    EXPECT_TRUE(titre.isEmpty());
    // Still the two rows of the Yes run: when the document is missing, the call stops before the
    // logging question, which is why just one box was shown.
    EXPECT_EQ(journal(), 2);
}

// The pupil meal account docked from the meals tab answers the print button
// with its documents, the fundamental letter only with PRJ_FONDAM, and prints
// the chosen statement for the shown pupil.
TEST_F(LettresRepas, MealAccountOffersItsDocuments)
{
    // Installed before the main window is opened, since the button is then looked up on that
    // window's module bar.
    InstallCompteRepasCommand();
    main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1, ModuleIndex(QStringLiteral("Repas")),
                                  QSize(1400, 900));
    QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnCompteIndividuelRepas"));
    ASSERT_NE(commande, nullptr);
    commande->trigger();
    // Lets pending events run before the docked form is read.
    QCoreApplication::processEvents();
    auto *f = qobject_cast<TFrmCompteRepas *>(main->DockedForm());
    ASSERT_NE(f, nullptr);

    // A copy of the offer's fields, because the event is not available once its delivery is over.
    struct Offre
    {
        QStringList reports;
        bool eleves, classes, periode, professeurs, personnel;
        QObject *sender;
    };
    struct Recepteur : QObject
    {
        QList<Offre> offres;
        void customEvent(QEvent *e) override
        {
            // FromEvent gives null for an event that is not a print offer, and such events are
            // passed over.
            if (TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(e))
                offres << Offre{o->Reports, o->ChooseStudents, o->ChooseClasses, o->ChoosePeriod,
                                o->ChooseTeachers, o->ChooseStaff, o->Sender};
        }
    } recepteur;
    RegisterMessageReceiver(&recepteur);
    for (bool fondamental : {false, true}) {
        GlobalParams.PRJ_FONDAM = fondamental;
        recepteur.offres.clear();
        TWindowMessage demande(MSG_IMPRESSION);
        // sendEvent delivers before it returns, so the offer can be checked straight after it
        // without running the event loop.
        QCoreApplication::sendEvent(f, &demande);
        ASSERT_FALSE(recepteur.offres.isEmpty());
        const Offre &o = recepteur.offres.last();
        // The fundamental letter is the eighth document. The account statement for all pupils
        // stays at index 4 in both rounds, so the extra entry does not shift it.
        EXPECT_EQ(o.reports.size(), fondamental ? 8 : 7);
        EXPECT_EQ(o.reports.value(4), QStringLiteral("Relevé de compte (tous les élèves)"));
        EXPECT_TRUE(o.eleves && o.classes && o.periode);
        EXPECT_FALSE(o.professeurs || o.personnel);
        EXPECT_EQ(o.sender, f);
    }
    // The receiver lives on the stack and has to be out of the list before the test ends.
    UnregisterMessageReceiver(&recepteur);

    const int eleve = mineur->ELEVE_ID;
    // A payment of 20 on the first day of the period printed below. PERSONNEL_ID 0 marks it as a
    // pupil's payment.
    Exec(QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, MONTANT, "
                        "TYPE_PAIEMENT, DATE_PAIEMENT, ANNEE_SCOLAIRE) VALUES (1, %1, 0, 20, 0, '2024-10-01', %2)")
             .arg(eleve)
             .arg(kYear));
    // The payment went in by SQL, behind the window's school, so the meal data it may already hold
    // is dropped before the statement is asked for.
    main->Ecole()->ReleaseRepas();
    QString titre;
    QStringList textes;
    SetReportPreviewHandler([&](TReportDocument &document) {
        EXPECT_TRUE(document.IsPrepared()) << document.ErrorText().toStdString();
        titre = document.Title();
        for (const TReportPage &p : document.Pages())
            textes << p.Texts();
        return true;
    });
    TPrintChoiceMessage choix;
    choix.ReportIndex = kDocRepasReleveCompte;
    // Ids travel as text. The second one is there to show that an id with no pupil behind it does
    // not stop the statement of the first.
    choix.Students = {QString::number(eleve), QStringLiteral("999999")};
    choix.From = Day(2024, 10, 1);
    choix.To = Day(2024, 10, 31);
    QCoreApplication::sendEvent(f, &choix);
    EXPECT_EQ(titre, QStringLiteral("Relevé des repas du 1 octobre 2024 au 31 octobre 2024"));
    EXPECT_TRUE(textes.join(u' ').contains(QStringLiteral("Paiements reçus depuis la rentrée")));

    // Nothing in the period for the refund recap: the plain message.
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    titre.clear();
    // The same message object is sent again with another report. sendEvent does not take
    // ownership, so it can stay on the stack and keep its students and period.
    choix.ReportIndex = kDocRepasRecapRemboursements;
    QCoreApplication::sendEvent(f, &choix);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Aucune information à imprimer pour cette période"));
    EXPECT_TRUE(titre.isEmpty());
}


// The SMS batches as the balances window starts them: the right, the road,
// the closing information, the failure shown as an error with the SMS sent
// before it kept.
TEST_F(LettresRepas, SmsBatchesTellTheUser)
{
    QList<TEleve *> eleves;
    for (int id : school.studentIds)
        if (TEleve *e = ecole->GetEleveById(id); e && eleves.size() < 2) {
            // The number is built from the list size before the pupil is added, so the two pupils
            // get 0475 00 00 00 and 0475 00 00 01.
            Exec(QStringLiteral("UPDATE ADRESSE SET TEL_SMS = '0475 00 00 0%1' WHERE ELEVE_ID = %2")
                     .arg(eleves.size())
                     .arg(id));
            eleves << e;
        }
    ASSERT_EQ(eleves.size(), 2);
    GlobalParams.SMS_ACRECO = QStringLiteral("ATHENEE");
    QStringList reponses;
    int appels = 0;
    // Replaces the call to the SMS service: it counts the attempts and hands out the scripted
    // replies in order, then a plain OK once the list is empty. The return value is 0 even for a
    // refusal, so the refusal has to be read from the reply text.
    SetAppelOvhForTests([&](bool, const QString &, const QString &, const QString &, const QString &,
                            const QString &, const QString &, QString &reponse) {
        ++appels;
        reponse = reponses.isEmpty() ? QStringLiteral("OK\n1\n5") : reponses.takeFirst();
        return 0;
    });
    GlobalVar.InfoCommunication.Version = QStringLiteral("1.9.7.2");
    TRappelSms rappel;
    rappel.Modele = QStringLiteral("Solde sous [Montant] eur");
    rappel.Montant = QStringLiteral("5");
    // The first two cases stop before any call is made, hence 0. In the last one the count is 2
    // because a refused message is still an attempt, and the second line of its reply becomes the
    // reason shown to the user.
    struct Case
    {
        const char *nom;
        bool droit;
        int sender;
        QStringList reponses;
        int appels;
        MessageKind kind;
        QString texte;
    } cases[] = {
        {"no right", false, 4, {}, 0, MessageKind::Warning,
         QStringLiteral("Vous n'êtes pas autorisé à faire cette action.")},
        {"no road", true, 1, {}, 0, MessageKind::Warning, QStringLiteral("Aucun moyen d'envoi de SMS n'est configuré.")},
        {"sent", true, 4, {}, 2, MessageKind::Information,
         QStringLiteral("L'envoi des messages pour les élèves est terminé.")},
        {"refused on the second", true, 4, {QStringLiteral("OK\n1\n5"), QStringLiteral("KO\nCrédit épuisé")}, 2,
         MessageKind::Error, QStringLiteral("Message SMS non envoyé.\n\rRaison :Crédit épuisé")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nom);
        CurrentUser.DroitModification = c.droit;
        GlobalParams.SMS_SENDER = c.sender;
        // A fresh copy for each case, since the hook removes the replies as it uses them.
        reponses = c.reponses;
        appels = 0;
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        SendPupilSmsReminders(eleves, rappel, false, nullptr);
        EXPECT_EQ(appels, c.appels);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].kind, c.kind);
        EXPECT_EQ(boxes.Shown()[0].text, c.texte);
    }
    // The hook captures locals of this test by reference, so it is removed before they go out of
    // scope.
    SetAppelOvhForTests({});
}

// The letters as a family reads them: the balance and the thresholds as
// money, the account named and the reference whole, each on a line of its
// own, whatever the kind of letter.
TEST_F(LettresRepas, LettersNameTheAccountAndTheWholeReference)
{
    TPersonnel *membre = ecole->GetPersonnels()->GetById(501);
    ASSERT_NE(membre, nullptr);
    mineur->SoldeRepasCache = Currency::FromRaw(-150000);
    membre->SoldeRepasCache = Currency::FromRaw(125000);
    // Set before any letter is printed, and different from the alert threshold of 5, so the two
    // lines cannot be mistaken for each other.
    GlobalParams.REPA_LIMIT = 10;
    std::vector<TReportPage> pages;
    SetReportPreviewHandler([&](TReportDocument &document) {
        EXPECT_TRUE(document.IsPrepared()) << document.ErrorText().toStdString();
        pages = document.Pages();
        return true;
    });
    // The printing is kept as a function so that it runs inside the loop, after the pages of the
    // previous case are cleared.
    struct Cas
    {
        const char *nom;
        std::function<void()> imprime;
        QString solde, reference;
    } cas[] = {
        {"top-up", [&] { PrintBalanceLetters(*ecole, {mineur}, kLettreRepasApprovisionnement, nullptr); },
         QStringLiteral("-15,00 €"), GetCommunicationStructuree(99, mineur->ELEVE_ID)},
        {"reminder",
         [&] {
             // The reminder is the kind that asks whether to log it, so it alone needs an answer;
             // No keeps the log out of this test.
             ScriptedMessageResponder non({MessageAnswer::No});
             PrintBalanceLetters(*ecole, {mineur}, kLettreRepasRappel, nullptr);
         },
         QStringLiteral("-15,00 €"), GetCommunicationStructuree(99, mineur->ELEVE_ID)},
        {"staff", [&] { PrintStaffLetters(*ecole, {membre}, 0, nullptr); }, QStringLiteral("12,50 €"),
         GetCommunicationStructuree(90, 501)},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        pages.clear();
        c.imprime();
        ASSERT_EQ(pages.size(), 1u);
        const QStringList runs = pages[0].Texts();
        // The list is searched for whole entries, so a label and its value must be drawn as one
        // run of text. "Solde : " and "-15,00 €" drawn apart would fail even if they looked right
        // on the page.
        for (const QString &ligne :
             QStringList{QStringLiteral("Solde : ") + c.solde, QStringLiteral("Découvert autorisé : 10,00 €"),
              QStringLiteral("Seuil d'alerte : 5,00 €"), QStringLiteral("Compte de l'école : BE685390075470"),
              QStringLiteral("Communication structurée : ") + c.reference})
            EXPECT_TRUE(runs.contains(ligne)) << qPrintable(ligne) << "\n" << qPrintable(runs.join(u'|'));
    }
}

} // namespace
