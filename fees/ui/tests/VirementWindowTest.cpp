// "Gestion bancaire" docked from the fee tab of a logged-in user: who may
// open a file, a sample file memorised twice, the history's roots and the
// hide, show and transfer of a line.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/HistoriqueVirements.h"
#include "fees/ui/Frm_Virement.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/Schema.h"
#include "platform/TQuery.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <tuple>

namespace {

// Drives the bank window inside a logged-in main window over a test database. The fixture
// registers the tables and stores a school with one fee of 100 given to one pupil; Ouvre then logs
// in, sets the bank parameters and triggers the command that docks the window. Echantillon writes
// a statement file for OuvreFichier to read and Memorise to store, while Ligne puts lines straight
// into the tables for the history tree. Results are read from the widgets and, through VwCompte,
// from the tables. GlobalParams, CurrentUser and the module commands outlive a test, so the
// destructor puts them back.
constexpr int kAnneeVw = 2024;

TDateTime VwJour(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

// The meal and childcare payments as far as the history reads them: their
// subsystems come after the fees.
void VwRegisterAutresModules()
{
    SchemaModule m;
    m.name = QStringLiteral("tests-virement-modules");
    for (const char *table : {"REPAS_PAIEMENT", "GARDERIE_PAIEMENT"}) {
        const QString t = QString::fromLatin1(table);
        // The key column takes its name from the table, so REPAS_PAIEMENT gets REPAS_PAIEMENT_ID;
        // the same name must be given again in the list after the columns.
        m.tables.push_back({t,
                            {Int(t + QStringLiteral("_ID"), true), Int(QStringLiteral("EXTRAIT_ID")),
                             Int(QStringLiteral("ANNEE_SCOLAIRE")), Int(QStringLiteral("ELEVE_ID")),
                             Int(QStringLiteral("PERSONNEL_ID"))},
                            {t + QStringLiteral("_ID")},
                            {}});
    }
    Schema::Register(std::move(m));
}

QByteArray VwCp1252(const QString &text)
{
    // Writes one byte for each UTF-16 unit, so "é" takes one byte where UTF-8 would take two. A
    // character made of two units would come out as two bytes.
    QByteArray bytes;
    for (QChar c : text)
        bytes.append(char(Cp1252Code(c)));
    return bytes;
}

// A line of layout 5: date, amount, payer account, payer, communication.
QString VwLigne5(const QString &date, const QString &montant, const QString &compte, const QString &nom,
                 const QString &communication)
{
    // Nine fields, of which 0, 3, 4 and 7 stay empty but still count as positions: the result
    // starts with ";15/10/2024;100,00;;;". Nothing is quoted, so a semicolon inside a value would
    // shift the fields after it.
    QStringList f(9);
    f[1] = date;
    f[2] = montant;
    f[5] = compte;
    f[6] = nom;
    f[8] = communication;
    return f.join(u';');
}

// Returns the first column of the first row as an integer. The statement must hold a parameter
// called iAnnee whatever it filters on: some tests bind a line's id to it, and one reads a year
// back instead of a count.
int VwCompte(const QString &sql, int annee)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    return q.Fields(0).AsInteger();
}

// Each test gets its own database, school and fee. The window is not opened by the constructor, so
// a test can store lines first and call Ouvre afterwards.
class FenetreVirement : public ::testing::Test
{
protected:
    FenetreVirement()
    {
        // The table descriptions are registered before the data module is created, so that they
        // are all known when the database is set up.
        RegisterDemoSchema();
        RegisterFeesSchema();
        VwRegisterAutresModules();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({6, 0, kAnneeVw});
        a = school.studentIds.at(0);
        {
            // This school object serves only to store the fee and its link to the pupil. It ends
            // with the block, and the window later works on the main window's own school.
            TEcole ecole(QStringLiteral("0"), kAnneeVw, QString(), false, TDateTime(), std::nullopt, false);
            auto *f = new TFrais;
            f->LIBELLE = QStringLiteral("Voyage");
            f->TYPE_FRAIS = kFraisSimple;
            f->MONTANT = Currency::FromDouble(100);
            f->ANNEE_SCOLAIRE = kAnneeVw;
            f->DATE_FRAIS = VwJour(2024, 9, 15);
            ecole.GetAllFrais()->Add(f);
            EXPECT_TRUE(ecole.GetAllFrais()->Save());
            // Read after Save and kept, because the pupil's link, the structured communication and
            // the payments inserted by Ligne all refer to this id.
            fraisId = f->Id;
            auto *r = new TFraisEleve2;
            r->ELEVE_ID = a;
            r->FRAIS_ID = fraisId;
            ecole.GetFraisEleves()->Add(r);
            EXPECT_TRUE(ecole.GetFraisEleves()->Save());
        }
        InstallVirementCommands();
        // Copied before Ouvre changes the year, the bank type and the account, so the destructor
        // can restore the values found at the start.
        savedParams = GlobalParams;
    }
    ~FenetreVirement() override
    {
        // The main window goes first, while the commands, the parameters, the user and the
        // database it was built on are still in place.
        main.reset();
        // The commands are registered by name outside the fixture, so they are taken out again
        // here; a name missing from this list would remain registered for the next test.
        for (const char *n :
             {"btnGestionBancaireFrais", "btnGestionBancaireRepas", "btnGestionBancaireGarderie"})
            UnregisterModuleCommand(QLatin1String(n));
        GlobalParams = savedParams;
        CurrentUser = TUser();
    }

    // Returns null when the command is missing or the docked form is of another type, which is why
    // callers assert the result before using it. Passing false opens the window for a user without
    // the finance right.
    TFrmVirement *Ouvre(bool finance = true)
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Frais Scolaire")), QSize(1300, 800));
        // These globals are set once the session is open but before the command is triggered, so
        // the window is created with them. Bank type 5 must stay in step with VwLigne5, which
        // writes that layout.
        GlobalParams.ANNEE = kAnneeVw;
        GlobalParams.TYPE_BANK = 5;
        GlobalParams.VIR_COMPTE = QStringLiteral("BE00 1111 2222 3333");
        CurrentUser.DroitFinance = finance;
        CurrentUser.CompteFraisUtilisateur = true;
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnGestionBancaireFrais"));
        EXPECT_NE(commande, nullptr);
        // EXPECT_NE only records the failure and goes on, so the null pointer has to be stopped
        // here.
        if (!commande)
            return nullptr;
        EXPECT_EQ(commande->text(), QStringLiteral("Gestion bancaire"));
        commande->trigger();
        // Runs the events queued by the trigger before the docked form is read.
        QCoreApplication::processEvents();
        auto *f = qobject_cast<TFrmVirement *>(main->DockedForm());
        EXPECT_NE(f, nullptr);
        if (f) {
            EXPECT_EQ(f->Module(), 1);
            EXPECT_EQ(f->Ecole(), main->Ecole());
        }
        return f;
    }

    // Returns the path of a file with a title row, a credit whose communication is built from the
    // fee and the pupil, a credit with free text that points at nobody, and a debit. These four
    // rows are why a row appended later is row 5. Calling it again truncates and rewrites the same
    // file.
    QString Echantillon()
    {
        const QStringList lignes = {
            QStringLiteral("Compte;Date;Montant;Détails"),
            VwLigne5(QStringLiteral("15/10/2024"), QStringLiteral("100,00"),
                     QStringLiteral("BE00 4444 5555 6666"), QStringLiteral("Dupont Marie"),
                     GetCommunicationStructuree(fraisId, a)),
            VwLigne5(QStringLiteral("16/10/2024"), QStringLiteral("5,00"),
                     QStringLiteral("BE00 7777 8888 9999"), QStringLiteral("Payeur Inconnu"),
                     QStringLiteral("cantine octobre")),
            VwLigne5(QStringLiteral("03/11/2024"), QStringLiteral("-20,00"), QString(),
                     QStringLiteral("Débit"), QString()),
        };
        const QString chemin = dir.filePath(QStringLiteral("extrait.csv"));
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Rows end in CR LF and the bytes are code page 1252, not UTF-8. The QFile closes when the
        // function returns, so the content is written out before a caller opens the path.
        f.write(VwCp1252(lignes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        return chemin;
    }

    // A stored line of `annee`, booked to the pupil as a fee payment when asked.
    int Ligne(int annee, TDateTime date, const QString &payeur, bool ignore = false, int eleve = 0)
    {
        TExtraits lignes(annee);
        auto *l = new TExtrait;
        l->DONNEUR_ORDRE = payeur;
        l->DATE_VIREMENT = date;
        l->MONTANT = Currency::FromDouble(10);
        l->FLG_IGNORE = ignore;
        // Takes the account held by GlobalParams at the time of the call. When a test stores lines
        // before Ouvre, that is the earlier value and not the one Ouvre sets.
        l->NUM_COMPTE = GlobalParams.VIR_COMPTE;
        lignes.Add(l);
        EXPECT_TRUE(lignes.Save());
        // The payment is inserted by SQL and makes the line a booked one. Its amount of 10 equals
        // the line's, and it carries the same year, so both are found under one year.
        if (eleve > 0) {
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(
                QStringLiteral("insert into FRAIS_PAIEMENT (FRAIS_PAIEMENT_ID, ELEVE_ID, MONTANT, "
                               "TYPE_PAIEMENT, FRAIS_ID, EXTRAIT_ID, ANNEE_SCOLAIRE) values (:iId, :iEleve, "
                               "10, 1, :iFrais, :iExtrait, :iAnnee)"));
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(900000 + l->Id);
            q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
            q.ParamByName(QStringLiteral("iFrais")).SetAsInteger(fraisId);
            q.ParamByName(QStringLiteral("iExtrait")).SetAsInteger(l->Id);
            q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
            q.ExecSQL();
        }
        return l->Id;
    }

    static QStringList Racines(const QTreeWidget *t)
    {
        QStringList r;
        // Writes each root as title and group code, such as "Octobre=10", in display order. Column
        // 8 of a root holds the code, so one comparison checks titles, codes and order together.
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            r << t->topLevelItem(i)->text(0) + QLatin1Char('=') + t->topLevelItem(i)->text(8);
        return r;
    }

    static QTreeWidgetItem *Racine(QTreeWidget *t, int groupe)
    {
        // Finds a root by the code in column 8 and expands it, which some tests rely on for the
        // effect alone. A text that is not a number converts to 0, the code of the unknown
        // movements. Null means there is no such root.
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            if (t->topLevelItem(i)->text(8).toInt() == groupe) {
                t->topLevelItem(i)->setExpanded(true);
                return t->topLevelItem(i);
            }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the data module, declared first, outlives the
    // others.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams savedParams;
    std::unique_ptr<TFrmMain> main;
    QTemporaryDir dir;
    int a = 0;
    int fraisId = 0;
};

TEST_F(FenetreVirement, RightsAndPastYearRefuseTheFileAndChangeNothing)
{
    const QString chemin = Echantillon();
    {
        TFrmVirement *f = Ouvre(false);
        ASSERT_NE(f, nullptr);
        // One answer is queued for one expected box. Shown keeps growing over the whole block,
        // hence the sizes 1, 2, 3 and the index 2 for the third message.
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        EXPECT_FALSE(f->OuvreFichier(chemin));
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
        EXPECT_EQ(f->lvImport->topLevelItemCount(), 0);
        EXPECT_FALSE(f->btnEtape2->isEnabled());
        // The finance right is given back while the modification right is withdrawn, which shows
        // that either one missing is enough for a refusal.
        CurrentUser.DroitModification = false;
        CurrentUser.DroitFinance = true;
        boxes.Script(MessageAnswer::Ok);
        EXPECT_FALSE(f->OuvreFichier(chemin));
        EXPECT_EQ(boxes.Shown().size(), 2);
        CurrentUser.DroitModification = true;

        // A past year is refused, a later one accepted.
        TEcole passee(QStringLiteral("0"), kAnneeVw - 1, QString(), false, TDateTime(), std::nullopt, true);
        // Year 2023 against the 2024 in GlobalParams.ANNEE, with both rights held again, so only
        // the year can cause this refusal.
        f->Init(&passee, 1);
        boxes.Script(MessageAnswer::Ok);
        EXPECT_FALSE(f->OuvreFichier(chemin));
        ASSERT_EQ(boxes.Shown().size(), 3);
        EXPECT_EQ(boxes.Shown()[2].text, QStringLiteral("Vous êtes en dehors de l'année scolaire en cours"));
        EXPECT_EQ(f->lvImport->topLevelItemCount(), 0);
        // Year 2025 is accepted. No answer is queued for it because no box is expected, and the
        // file's two credits are listed.
        TEcole suivante(QStringLiteral("0"), kAnneeVw + 1, QString(), false, TDateTime(), std::nullopt,
                        false);
        f->Init(&suivante, 1);
        EXPECT_TRUE(f->OuvreFichier(chemin));
        EXPECT_EQ(f->lvImport->topLevelItemCount(), 2);
        // Gives the window back the main window's school, since passee and suivante are destroyed
        // at the end of this block.
        f->Init(main->Ecole(), 1);
    }
    // With 0 as the lower bound the count spans the years. Even the accepted opening has stored
    // nothing: rows reach the table through Memorise.
    EXPECT_EQ(VwCompte(QStringLiteral("select count(*) from EXTRAITS where ANNEE_SCOLAIRE>=:iAnnee"), 0), 0);
}

TEST_F(FenetreVirement, SampleFileMemorisedTwiceStoresAndBooksOnce)
{
    TFrmVirement *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // Any box fails the test instead of waiting.
    ScriptedMessageResponder boxes;
    const QString chemin = Echantillon();
    ASSERT_TRUE(f->OuvreFichier(chemin));
    EXPECT_EQ(f->NomFichier(), QStringLiteral("extrait.csv"));
    ASSERT_EQ(f->lvImport->topLevelItemCount(), 2); // the debit is not a credit
    // Column 8 shows the school's own account, as set in GlobalParams by Ouvre; the file rows
    // leave it out.
    EXPECT_EQ(f->lvImport->topLevelItem(0)->text(8), QStringLiteral("BE00 1111 2222 3333"));
    EXPECT_TRUE(f->btnEtape2->isEnabled());
    ASSERT_TRUE(f->Memorise());

    const QString lignesSql = QStringLiteral("select count(*) from EXTRAITS where ANNEE_SCOLAIRE=:iAnnee");
    // EXTRAIT_ID>0 keeps only payments that come from a bank line.
    const QString payesSql =
        QStringLiteral("select count(*) from FRAIS_PAIEMENT where ANNEE_SCOLAIRE=:iAnnee and EXTRAIT_ID>0");
    EXPECT_EQ(VwCompte(lignesSql, kAnneeVw), 2);
    const int payes = VwCompte(payesSql, kAnneeVw);
    // Of the two stored credits only the first names a fee and a pupil in its communication, so
    // one is booked and the other stays unknown.
    EXPECT_EQ(payes, 1);
    EXPECT_EQ(f->NbComptabilises(), 1);
    EXPECT_EQ(f->NbInconnus(), 1);

    // The same file again: every row recognised, nothing stored or booked twice.
    ASSERT_TRUE(f->OuvreFichier(chemin));
    ASSERT_EQ(f->LignesImport().size(), 2);
    EXPECT_EQ(f->LignesImport()[0].Etat, TEtatMouvement::Comptabilise);
    EXPECT_EQ(f->LignesImport()[0].EleveId, a);
    EXPECT_EQ(f->LignesImport()[1].Etat, TEtatMouvement::Inconnu);
    // An id above zero shows that each row was tied to the line already stored, which is what
    // keeps the second Memorise from adding it again.
    for (const TLigneImport &l : f->LignesImport())
        ASSERT_TRUE(l.Movement && l.Movement->Id > 0);
    ASSERT_TRUE(f->Memorise());
    EXPECT_EQ(VwCompte(lignesSql, kAnneeVw), 2);
    EXPECT_EQ(VwCompte(payesSql, kAnneeVw), payes);

    f->pcPrincipal->setCurrentIndex(1);
    // Called only to expand the two roots for the picture below; the returned items are not
    // needed.
    Racine(f->tvHistorique, 10);
    Racine(f->tvHistorique, kGroupeInconnus);
    QApplication::processEvents();
#ifdef QUIO_SCREENSHOT_DIR
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/virement_historique.png"));
#endif
    // Both credits are dated October 2024, so a single month root appears, after the unknown
    // movements.
    EXPECT_EQ(Racines(f->tvHistorique),
              (QStringList{QStringLiteral("Mouvements inconnus=0"), QStringLiteral("Octobre=10")}));
}

TEST_F(FenetreVirement, BadLineRefusesTheFileAndPreviousYearLinesAreNotStored)
{
    // The same credit already stored last year.
    TExtraits avant(kAnneeVw - 1);
    // Repeats the second credit of Echantillon field by field: payer, date, amount, communication
    // and payer account. Only the school year it is stored under differs, 2023 instead of 2024.
    auto *l = new TExtrait;
    l->DONNEUR_ORDRE = QStringLiteral("Payeur Inconnu");
    l->DATE_VIREMENT = VwJour(2024, 10, 16);
    l->MONTANT = Currency::FromDouble(5);
    l->COMMUNICATION = QStringLiteral("cantine octobre");
    l->NUM_CPT_DONNEUR = QStringLiteral("BE00 7777 8888 9999");
    avant.Add(l);
    ASSERT_TRUE(avant.Save());

    TFrmVirement *f = Ouvre();
    ASSERT_NE(f, nullptr);
    ScriptedMessageResponder boxes;
    const QString chemin = Echantillon();
    ASSERT_TRUE(f->OuvreFichier(chemin));
    ASSERT_EQ(f->LignesImport().size(), 2);
    // The row is recognised as last year's and gets no movement, so Memorise stores just the other
    // credit and the count below is 1.
    EXPECT_EQ(f->LignesImport()[1].Etat, TEtatMouvement::AnneeAnterieure);
    EXPECT_EQ(f->LignesImport()[1].Movement, nullptr);
    ASSERT_TRUE(f->Memorise());
    EXPECT_EQ(
        VwCompte(QStringLiteral("select count(*) from EXTRAITS where ANNEE_SCOLAIRE=:iAnnee"), kAnneeVw), 1);

    // Append keeps the four good rows and adds a fifth dated 31 February, a day that does not
    // exist.
    QFile fichier(chemin);
    ASSERT_TRUE(fichier.open(QIODevice::Append));
    fichier.write(VwCp1252(VwLigne5(QStringLiteral("31/02/2025"), QStringLiteral("7,00"), QString(),
                                    QStringLiteral("Date fausse"), QString()) +
                           QStringLiteral("\r\n")));
    // Closed by hand because the bytes may still be buffered, and OuvreFichier reads the file from
    // disk while this object is alive.
    fichier.close();
    // One bad row refuses the whole file: the rows listed by the earlier opening are gone too and
    // the next step is disabled. The reason goes to the status text, with no box.
    EXPECT_FALSE(f->OuvreFichier(chemin));
    EXPECT_EQ(f->lvImport->topLevelItemCount(), 0);
    EXPECT_FALSE(f->btnEtape2->isEnabled());
    EXPECT_TRUE(f->mmStatus->toPlainText().contains(QStringLiteral("Ligne 5")));
}

TEST_F(FenetreVirement, EachMoneyTabDocksTheWindowWithItsModule)
{
    ASSERT_NE(Ouvre(), nullptr);
    // The fee tab comes last although Ouvre has already shown it, so returning to module 1 from
    // another module is covered as well. The first element is spelled as a tuple to give the list
    // its type.
    for (auto [onglet, commande, module] : {std::tuple{"Repas", "btnGestionBancaireRepas", 2},
                                            {"Garderie", "btnGestionBancaireGarderie", 3},
                                            {"Frais Scolaire", "btnGestionBancaireFrais", 1}}) {
        SCOPED_TRACE(std::string(commande));
        // The tab must be shown first, since the command is then looked up in the bar of the
        // module on display.
        AfficheOngletModule(*main, ModuleIndex(QString::fromUtf8(onglet)));
        QAction *a = main->barModule->findChild<QAction *>(QLatin1String(commande));
        ASSERT_NE(a, nullptr);
        a->trigger();
        QCoreApplication::processEvents();
        auto *f = qobject_cast<TFrmVirement *>(main->DockedForm());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Module(), module);
        EXPECT_EQ(f->AnneePrecedente()->AnneeScolaire, main->Ecole()->AnneeScolaire - 1);
    }
}

TEST(RacinesVirement, OrderAndConditions)
{
    const auto tous = [](int) { return true; };
    QStringList codes;
    // The codes run from the three special groups 0, -1 and -2 to the months of the school year
    // backwards, July to January then December to August, and end with 13 to 16 for August to
    // November of the following year.
    for (const TRacineHistorique &r : RacinesHistorique(1, 1, 2, tous))
        codes << QString::number(r.Groupe);
    EXPECT_EQ(codes.join(u','), QStringLiteral("0,-1,-2,7,6,5,4,3,2,1,12,11,10,9,8,13,14,15,16"));
    // A third count of 1 still gives no root, while the 2 passed above gave -2.
    EXPECT_TRUE(RacinesHistorique(0, 0, 1, [](int) { return false; }).isEmpty());
    const auto r = RacinesHistorique(0, 0, 0, [](int m) { return m == 15; });
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].Texte, QStringLiteral("Octobre année suivante"));
}

TEST_F(FenetreVirement, HistoryRootsByMonthWithHiddenAndPreviousYearLines)
{
    Ligne(kAnneeVw, VwJour(2024, 10, 3), QStringLiteral("Octobre"), false, school.studentIds.at(0));
    // August 2025 falls after the school year that began in 2024, so it belongs to code 13 and not
    // to 8, the August at its start.
    Ligne(kAnneeVw, VwJour(2025, 8, 20), QStringLiteral("Août suivant"), false, school.studentIds.at(1));
    Ligne(kAnneeVw, VwJour(2025, 9, 30), QStringLiteral("Septembre suivant"), false, school.studentIds.at(1));
    Ligne(kAnneeVw, VwJour(2025, 10, 15), QStringLiteral("Octobre suivant"), false, school.studentIds.at(1));
    Ligne(kAnneeVw, VwJour(2025, 11, 1), QStringLiteral("Novembre suivant"));
    Ligne(kAnneeVw, VwJour(2024, 12, 5), QStringLiteral("Caché"), true);
    Ligne(kAnneeVw - 1, VwJour(2024, 10, 10), QStringLiteral("Un an avant"));

    TFrmVirement *f = Ouvre();
    ASSERT_NE(f, nullptr);
    ScriptedMessageResponder boxes;
    // One previous-year line in the range shows no root.
    EXPECT_EQ(
        Racines(f->tvHistorique),
        (QStringList{QStringLiteral("Mouvements inconnus=0"), QStringLiteral("Mouvements ignoré=-1"),
                     QStringLiteral("Décembre=12"), QStringLiteral("Octobre=10"),
                     QStringLiteral("Août année suivante=13"), QStringLiteral("Septembre année suivante=14"),
                     QStringLiteral("Octobre année suivante=15"),
                     QStringLiteral("Novembre année suivante=16")}));
    // Four lines were given a pupil. The November one has none and is unknown, the December one is
    // hidden, and last year's line enters none of these counts.
    EXPECT_EQ(f->NbComptabilises(), 4);
    EXPECT_EQ(f->NbInconnus(), 1);
    EXPECT_EQ(f->NbCaches(), 1);

    // The hidden line of December is not shown under its month; the unknown
    // line of November 2025 only under "Mouvements inconnus".
    EXPECT_EQ(Racine(f->tvHistorique, 12)->childCount(), 0);
    EXPECT_EQ(Racine(f->tvHistorique, 16)->childCount(), 0);
    QTreeWidgetItem *oct = Racine(f->tvHistorique, 15);
    ASSERT_EQ(oct->childCount(), 1);
    EXPECT_EQ(oct->child(0)->text(0), QStringLiteral("Octobre suivant"));
    EXPECT_EQ(oct->child(0)->text(1), QStringLiteral("15/10/2025"));
    // The column names the module the payment was found in; Ligne books through FRAIS_PAIEMENT,
    // hence the fees.
    EXPECT_EQ(oct->child(0)->text(7), QStringLiteral("Frais scolaire"));
    EXPECT_EQ(oct->child(0)->text(9), QString::number(school.studentIds.at(1)));
    EXPECT_FALSE(oct->child(0)->text(5).isEmpty());

    // Stored behind the open window, so the history must be reloaded to see it. It is the second
    // line of the previous year, and from two on the root appears with both.
    Ligne(kAnneeVw - 1, VwJour(2025, 1, 10), QStringLiteral("Deux ans avant"));
    f->LoadHistory();
    QTreeWidgetItem *avant = Racine(f->tvHistorique, kGroupeAnneePrecedente);
    ASSERT_NE(avant, nullptr);
    EXPECT_EQ(avant->text(0), QStringLiteral("Mouvements de l'année précédente"));
    EXPECT_EQ(avant->childCount(), 2);
}

TEST_F(FenetreVirement, HideShowAndTransferOfALine)
{
    // The two unknown lines are a day apart and are listed in that order: child 0 is the one of
    // the 3rd, child 1 the one of the 4th.
    const int inconnue = Ligne(kAnneeVw, VwJour(2024, 10, 3), QStringLiteral("Inconnu"));
    const int autre = Ligne(kAnneeVw, VwJour(2024, 10, 4), QStringLiteral("Autre inconnu"));
    Ligne(kAnneeVw, VwJour(2024, 10, 5), QStringLiteral("Payé"), false, a);
    TFrmVirement *f = Ouvre();
    ASSERT_NE(f, nullptr);
    QTreeWidget *t = f->tvHistorique;
    // The parameter named iAnnee receives a line's id here, so the count is 1 when that line is
    // hidden and 0 otherwise.
    const QString ignoreSql =
        QStringLiteral("select count(*) from EXTRAITS where FLG_IGNORE=1 and EXTRAIT_ID=:iAnnee");
    const QString anneeSql = QStringLiteral("select ANNEE_SCOLAIRE from EXTRAITS where EXTRAIT_ID=:iAnnee");

    {
        // Three answers for three refusals in this order: hiding with nothing selected, hiding a
        // booked line, transferring a booked line.
        ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok});
        t->setCurrentItem(nullptr);
        f->CacheMouvement();
        // A line booked to a pupil is neither hidden nor moved.
        QTreeWidgetItem *paye = Racine(t, 10)->child(0);
        t->setCurrentItem(paye);
        f->CacheMouvement();
        f->TransfereMouvement(true);
        ASSERT_EQ(boxes.Shown().size(), 3);
        EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Veuillez sélectionner un mouvement."));
        EXPECT_EQ(boxes.Shown()[1].text,
                  QStringLiteral("Vous ne pouvez pas cacher un mouvement comptabilisé !"));
        EXPECT_EQ(
            boxes.Shown()[2].text,
            QStringLiteral("Impossible de transférer vers une autre année un mouvement déjà attribué."));
    }

    QTreeWidgetItem *inconnus = Racine(t, kGroupeInconnus);
    ASSERT_EQ(inconnus->childCount(), 2);
    t->setCurrentItem(inconnus->child(0));
    ASSERT_EQ(f->SelectedLine()->Id, inconnue);
    EXPECT_EQ(f->SelectedState(), TEtatMouvement::Inconnu);
    EXPECT_EQ(f->panDroite->width(), 250);
    f->CacheMouvement();
    EXPECT_EQ(VwCompte(ignoreSql, inconnue), 1);
    // The row leaves the open root and the counters change at once, without a reload.
    EXPECT_EQ(inconnus->childCount(), 1);
    EXPECT_EQ(f->NbCaches(), 1);
    EXPECT_EQ(f->NbInconnus(), 1);

    // The hidden movements' root did not exist when the tree was last filled, so the history is
    // loaded again before looking for it.
    f->LoadHistory();
    QTreeWidgetItem *caches = Racine(t, kGroupeCaches);
    ASSERT_NE(caches, nullptr);
    ASSERT_EQ(caches->childCount(), 1);
    t->setCurrentItem(caches->child(0));
    f->MontreMouvement();
    EXPECT_EQ(VwCompte(ignoreSql, inconnue), 0);
    EXPECT_EQ(f->SelectedState(), TEtatMouvement::Inconnu);
    EXPECT_EQ(f->NbCaches(), 0);
    EXPECT_EQ(f->NbInconnus(), 2);

    f->LoadHistory();
    // Looked up again after the reload instead of reusing the item found before it.
    inconnus = Racine(t, kGroupeInconnus);
    t->setCurrentItem(inconnus->child(1));
    ASSERT_EQ(f->SelectedLine()->Id, autre);
    // False sends the line to the year before, 2024 to 2023; the refused call above passed true.
    f->TransfereMouvement(false);
    EXPECT_EQ(VwCompte(anneeSql, autre), kAnneeVw - 1);
    EXPECT_EQ(inconnus->childCount(), 1);
    EXPECT_EQ(f->NbInconnus(), 1);
}

} // namespace

// The movements' lists show every column title whole, and the imported
// rows' cells too: each shown section at least as wide as its text.
TEST_F(FenetreVirement, EveryColumnTitleAndCellOfTheListsIsReadWhole)
{
    TFrmVirement *f = Ouvre();
    ASSERT_NE(f, nullptr);
    ScriptedMessageResponder boxes;
    ASSERT_TRUE(f->OuvreFichier(Echantillon()));
    ASSERT_EQ(f->lvImport->topLevelItemCount(), 2);
    for (QTreeWidget *liste : {f->lvImport, f->tvHistorique}) {
        SCOPED_TRACE(liste->objectName().toStdString());
        // Titles and cells may use different fonts, so each is measured with its own metrics.
        const QFontMetrics titres = liste->header()->fontMetrics();
        const QFontMetrics cellules = liste->fontMetrics();
        int vues = 0;
        for (int c = 0; c < liste->columnCount(); ++c) {
            if (liste->isColumnHidden(c))
                continue;
            ++vues;
            const QString titre = liste->headerItem()->text(c);
            SCOPED_TRACE(titre.toStdString());
            EXPECT_GE(liste->header()->sectionSize(c), titres.horizontalAdvance(titre));
            // Only top-level rows are measured: the imported credits in one list, the roots in the
            // other.
            for (int r = 0; r < liste->topLevelItemCount(); ++r)
                EXPECT_GE(liste->header()->sectionSize(c),
                          cellules.horizontalAdvance(liste->topLevelItem(r)->text(c)))
                    << liste->topLevelItem(r)->text(c).toStdString();
        }
        // Counts the visible columns, because a list with its columns hidden would otherwise pass
        // without a single measurement.
        EXPECT_GE(vues, 7);
    }
}
