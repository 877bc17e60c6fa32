// The head's validation of the outings, docked from the "Activité" tab: the
// waiting and history views, the decisions written at once, past outings in
// grey, the request's summary and pupils, the three documents and the
// print offer.

#include "childcare/ChildcareSchema.h"
#include "childcare/Class_Activite.h"
#include "childcare/Class_ActiviteEleve.h"
#include "childcare/ui/Frm_ActivitePedagogique.h"
#include "childcare/ui/Frm_AssistantActivite.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/DocumentsSchema.h"
#include "documents/MatriceFastRepport.h"
#include "documents/ui/TRapport.h"
#include "fees/FeesSchema.h"
#include "model/school/tests/year/YearFixture.h"
#include "platform/TQuery.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTextBlock>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QXmlStreamReader>

namespace {

// Handed to YearDb's constructor as a plain function, so it can take no argument and capture
// nothing. The outings need the childcare tables, and the parents' notice also reads
// DOCUMENT_USER, which one test empties of a row.
void FapSchema()
{
    RegisterDocumentsSchema();
    RegisterFeesSchema();
    RegisterChildcareSchema();
}

// Globals because the printing entries are bare function pointers and have no object to write to.
// They outlive a test, so a test that reads them clears them first.
QStringList gFapDonnees;
int gFapAppels = 0;

// Takes the place of the printing library's display entry. The file named by the third argument is
// read during the call and kept as text, one character per byte. The call is counted before the
// file is opened, so an unreadable file shows up as one call with no data; the notice test checks
// both figures.
extern "C" void FapShow(const char16_t *, const char16_t *, const char16_t *data, int32_t, int32_t)
{
    ++gFapAppels;
    QFile f(QString::fromUtf16(data));
    if (f.open(QIODevice::ReadOnly))
        gFapDonnees << QString::fromLatin1(f.readAll());
}

// Fills the second slot of TPrintingLibraryEntries. It leaves gFapAppels alone, so a notice sent
// this way would not count as a call.
extern "C" void FapPdf(const char16_t *, const char16_t *, int32_t, const char16_t *, uint8_t) {}

// Listens for print offers once given to RegisterMessageReceiver. It keeps the last offer's report
// titles and the number of offers, so a test can tell "no offer" from "an offer with an empty
// list". A receiver living on the stack has to be unregistered before its scope ends.
class FapOffres : public QObject
{
public:
    QStringList Rapports;
    int Nombre = 0;

protected:
    void customEvent(QEvent *event) override
    {
        if (TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event)) {
            Rapports = o->Reports;
            ++Nombre;
        }
    }
};

// The first column of the first row.
TField &FapChamp(TQuery &q, const QString &sql)
{
    // The text is added to whatever the query already holds, so callers pass a fresh TQuery. The
    // field returned comes from q and is to be converted while q is still alive, as DateEnBase and
    // Refus do in their return statement.
    q.SQL().Add(sql);
    q.Open();
    return q.Fields(0);
}

// Writes straight to the database, behind the back of the objects a window has loaded. Run it
// before Ouvre() to have the window start from the new values; run afterwards, it plays another
// user's change, which stays unseen until the list is read again.
void FapExec(const QString &sql)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.ExecSQL();
}

// Keeps the order on screen, so comparing the result with a list checks the sorting as well as the
// content.
QStringList FapNoms(const QTreeWidget *liste)
{
    QStringList n;
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        n << liste->topLevelItem(i)->text(0);
    return n;
}

// The match is exact, case included, and null means the row is absent, which several tests expect.
// The row belongs to the tree, so look it up again after an action that refills the list.
QTreeWidgetItem *FapLigne(const QTreeWidget *liste, const QString &nom)
{
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        if (liste->topLevelItem(i)->text(0) == nom)
            return liste->topLevelItem(i);
    return nullptr;
}

// Today, 15 October 2024, organised by the user SECR:
// "Musée" waiting (two participants of two classes, one at study), "Ferme"
// waiting, "Piscine" accepted, "Zoo" refused, "Théâtre" accepted and over,
// "Brouillon" not submitted.
class FenetreActivites : public YearDb
{
protected:
    // The order matters: the year and the clock are set before anything is loaded, then pupils are
    // chosen, outings saved, and pupil rows attached to the saved id of "Musée". The command is
    // installed last, ready for Ouvre() to find in the main window.
    FenetreActivites() : YearDb({60, 0, kYear}, &FapSchema)
    {
        GlobalParams.ANNEE = kYear;
        GlobalParams.PRJ_ACTIVI = true;
        GlobalParams.NOM_OFFIC = QStringLiteral("Athénée de Test");
        // A TDateTime counts days, so 0.4 adds 9.6 hours and the clock stands at 09:36. The
        // decision dates checked later are therefore compared through ToDate(), which leaves the
        // time aside.
        Clock::SetFixed(Day(kYear, 10, 15) + 0.4);
        const auto ecole = Load();
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            if (!e || e->FlgSortie || !e->Classe)
                continue;
            // e0 is the first usable pupil, e1 the first whose class differs from e0's, e2 another
            // one of any class. With pupils 1, 2, 3 in classes A, A, B, pupil 2 fails the class
            // test and becomes e2, then pupil 3 becomes e1. With A, B, B, pupil 2 becomes e1 and
            // pupil 3 e2.
            if (!e0)
                e0 = id;
            else if (!e1 && e->Classe != ecole->GetEleveById(e0)->Classe)
                e1 = id;
            else if (!e2 && id != e1)
                e2 = id;
        }
        // Labels and names are copied as strings because this school object lasts only as long as
        // the constructor; the windows work on another one.
        classe0 = ecole->GetEleveById(e0)->Classe->GetLibelle();
        classe1 = ecole->GetEleveById(e1)->Classe->GetLibelle();
        nom0 = ecole->GetEleveById(e0)->GetNomPrenom();
        nom2 = ecole->GetEleveById(e2)->GetNomPrenom();

        TAllActivite activites(kYear);
        musee = Nouvelle(activites, "Musée", Day(kYear, 10, 20), Day(kYear, 10, 10), TDateTime(), false);
        TActivite *m = activites.FindById(musee);
        // The raw value counts ten-thousandths, so 125000 is 12.50. The half is deliberate test
        // data: the printed request must show "12,50" while the summary rounds to "13€".
        m->COUT_SANS_AMICALE = Currency::FromRaw(125000);
        m->ENCADREMENT[0] = QStringLiteral("M. Leroy");
        // The ampersand has to survive the XML of the parents' notice, and the line breaks test
        // its flattening: a lone \n here comes out as " - ", the \r\n of the remark below as a
        // single space.
        m->RAISON = QStringLiteral("Découvrir l'art & la peinture\nen vrai");
        m->REMARQUE = QStringLiteral("Prévoir un pique-nique\r\net un k-way");
        m->TYPE_TRANSPORT = ttCarScolaire;
        activites.Add(m);
        activites.Save();
        // The state of an outing follows from the last three arguments. A request date alone means
        // waiting, an acceptance date accepted, the refusal flag refused, and no request date a
        // draft. "Théâtre" is over only because it leaves on 20 September, before the fixed
        // clock's day.
        ferme = Nouvelle(activites, "Ferme", Day(kYear, 10, 22), Day(kYear, 10, 11), TDateTime(), false);
        piscine = Nouvelle(activites, "Piscine", Day(kYear, 10, 25), Day(kYear, 10, 1), Day(kYear, 10, 2), false);
        zoo = Nouvelle(activites, "Zoo", Day(kYear, 11, 5), Day(kYear, 10, 3), TDateTime(), true);
        theatre = Nouvelle(activites, "Théâtre", Day(kYear, 9, 20), Day(kYear, 9, 1), Day(kYear, 9, 2), false);
        brouillon = Nouvelle(activites, "Brouillon", Day(kYear, 12, 1), TDateTime(), TDateTime(), false);

        TAllActiviteEleve eleves(kYear);
        // The boolean is the study flag: e0 and e1 take part, e2 stays at study. The counts
        // expected further on, 2 participants and 1 at study, come from these three rows.
        for (const auto &[eleve, etude] : {std::pair{e0, false}, std::pair{e1, false}, std::pair{e2, true}}) {
            auto *l = new TActiviteEleve;
            l->ACTIVITE_ID = musee;
            l->ELEVE_ID = eleve;
            l->FLG_ETUDE = etude;
            eleves.Add(l);
        }
        eleves.Save();
        InstallActivitePedagogiqueCommand();
    }
    // The main window goes first, while its command is still registered; left to the member's own
    // destruction, it would close after this body. The loader and the preview handler are
    // process-wide, and the handlers capture locals of the test by reference, so they must not
    // remain for the next test.
    ~FenetreActivites() override
    {
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnValidationActivites"));
        SetPrintingLibraryLoaderForTests({});
        SetReportPreviewHandler(nullptr);
    }

    // Saves at once so that the id can be returned: it is read after Save(), and the pupil rows
    // and the SQL of the tests depend on it. A zero TDateTime for the request or the acceptance
    // stands for "not done yet".
    static int Nouvelle(TAllActivite &activites, const char *nom, TDateTime depart, TDateTime demande,
                        TDateTime acceptation, bool refus)
    {
        auto *a = new TActivite;
        a->NOM_ACTIVITE = QString::fromUtf8(nom);
        a->ANNEE_ACTIVITE = kYear;
        a->DATE_DEPART = depart;
        a->HEURE_DEPART = TDateTime::FromTime(QTime(9, 0));
        a->HEURE_RETOUR = TDateTime::FromTime(QTime(16, 0));
        a->LIEU_DEPART = a->LIEU_RETOUR = QStringLiteral("L'école");
        a->ORGANISATEUR_CODE = QStringLiteral("SECR");
        a->DATE_DEMANDE = demande;
        a->DATE_ACCEPTATION = acceptation;
        a->FLG_REFUS = refus;
        a->TYPE_TRANSPORT = ttAPied;
        activites.Add(a);
        activites.Save();
        return a->Id;
    }

    // Opens the window as a user does, through the module's toolbar. The result is null when the
    // command is missing or another form is docked, so callers assert on it. The form lives inside
    // main, which the fixture keeps until its destructor.
    TFrmActivitePedagogique *Ouvre()
    {
        // The mask has its 15 low bits set, 32767, one bit per module index, so this user is
        // refused nothing. The test on refused decisions clears the bit of "Activité" from the
        // same mask.
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1, ModuleIndex(QStringLiteral("Activité")),
                                      QSize(1300, 800));
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnValidationActivites"));
        // EXPECT and an explicit return, because Google Test's ASSERT macros return without a
        // value and do not compile in a function that returns a pointer.
        EXPECT_NE(commande, nullptr);
        if (!commande)
            return nullptr;
        EXPECT_EQ(commande->text(), QStringLiteral("Validation des activités"));
        commande->trigger();
        QCoreApplication::processEvents();
        return qobject_cast<TFrmActivitePedagogique *>(main->DockedForm());
    }

    // Reads the stored value and not the window's object, so a decision kept only in memory would
    // fail the test. The column name goes into the SQL as it is: pass literals only. A date that
    // is not set comes back with IsZero() true.
    static TDateTime DateEnBase(const char *colonne, int id)
    {
        TQuery q(DataModule1->DBItm);
        return FapChamp(q, QStringLiteral("SELECT %1 FROM ACTIVITE WHERE ACTIVITE_ID = %2")
                               .arg(QLatin1String(colonne))
                               .arg(id))
            .AsDateTime();
    }
    static int Refus(int id)
    {
        TQuery q(DataModule1->DBItm);
        return FapChamp(q, QStringLiteral("SELECT FLG_REFUS FROM ACTIVITE WHERE ACTIVITE_ID = %1").arg(id)).AsInteger();
    }

    // An id of 0 means that no pupil met the condition.
    int e0 = 0, e1 = 0, e2 = 0;
    QString classe0, classe1, nom0, nom2;
    int musee = 0, ferme = 0, piscine = 0, zoo = 0, theatre = 0, brouillon = 0;
    std::unique_ptr<TFrmMain> main;
};

} // namespace

// Follows "Musée" through its states: waiting, accepted, then sent back for revision. The steps
// build on one another, since the history's pictures and the number of boxes shown depend on the
// decisions taken before.
TEST_F(FenetreActivites, WaitingViewDecisionsAndHistory)
{
    ASSERT_TRUE(e0 && e1 && e2);
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    TFrmActivitePedagogique *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->VueHistorique());
    EXPECT_TRUE(f->pnlEnAttente->isVisible());
    EXPECT_FALSE(f->pnlHistorique->isVisible());
    // Only outings requested and not yet decided are listed, the earliest departure first: 20
    // October, then 22 October.
    EXPECT_EQ(FapNoms(f->lvActivites), (QStringList{"Musée", "Ferme"}));
    QTreeWidgetItem *m = FapLigne(f->lvActivites, QStringLiteral("Musée"));
    EXPECT_EQ(m->text(1), QStringLiteral("Nom SECR Prénom"));
    EXPECT_EQ(m->text(2), QStringLiteral("20/10/2024"));
    // e0 and e1 were chosen from different classes, hence two. "Ferme" has no pupil row at all and
    // covers the empty wording.
    EXPECT_EQ(m->text(3), QStringLiteral("2 classes"));
    EXPECT_EQ(FapLigne(f->lvActivites, QStringLiteral("Ferme"))->text(3), QStringLiteral("aucune classe"));

    // Nothing selected: a message, nothing written.
    f->lvActivites->clearSelection();
    f->btnAccepter->click();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Veuillez sélectionner une activité dans la liste de gauche."));
    EXPECT_TRUE(DateEnBase("DATE_ACCEPTATION", musee).IsZero());

    ASSERT_TRUE(f->SelectionneActivite(musee));
    f->btnAccepter->click();
    ASSERT_TRUE(f->SelectionneActivite(ferme));
    f->btnRefuser->click();
    EXPECT_EQ(DateEnBase("DATE_ACCEPTATION", musee).ToDate(), QDate(kYear, 10, 15));
    EXPECT_EQ(Refus(musee), 0);
    EXPECT_TRUE(DateEnBase("DATE_ACCEPTATION", ferme).IsZero());
    EXPECT_EQ(Refus(ferme), 1);
    // Both waiting outings have been decided, so the list empties, and the summary has to empty
    // with it instead of keeping the last request.
    EXPECT_EQ(f->lvActivites->topLevelItemCount(), 0);
    EXPECT_TRUE(f->reResume->toPlainText().isEmpty());

    // The history: coming ones with their pictures, the past one only when asked, in grey.
    f->btnToutes->click();
    EXPECT_TRUE(f->VueHistorique());
    EXPECT_TRUE(f->pnlHistorique->isVisible());
    EXPECT_FALSE(f->btnAccepter->isEnabled());
    EXPECT_FALSE(f->btnActualiser->isEnabled());
    // Picture 0 stands for accepted and 1 for refused. "Musée" and "Ferme" were decided a moment
    // ago and must look like "Piscine" and "Zoo", stored that way from the start. Four rows in
    // all: the draft is left out, and "Théâtre" is over.
    const QList<std::pair<QString, int>> images{{"Musée", 0}, {"Ferme", 1}, {"Piscine", 0}, {"Zoo", 1}};
    EXPECT_EQ(f->lvActivites->topLevelItemCount(), images.size());
    for (const auto &[nom, image] : images) {
        QTreeWidgetItem *l = FapLigne(f->lvActivites, nom);
        ASSERT_NE(l, nullptr) << nom.toStdString();
        EXPECT_EQ(l->data(0, TFrmActivitePedagogique::RoleImage).toInt(), image) << nom.toStdString();
    }
    EXPECT_EQ(FapNoms(f->lvActivites).first(), QStringLiteral("Musée")); // sorted on the date
    // Nobody selected a row here: filling the history selects its first one and shows its summary.
    EXPECT_EQ(f->ActiviteSelectionnee(), musee);
    EXPECT_FALSE(f->reResume->toPlainText().isEmpty());
    f->chkPassees->setChecked(true);
    QTreeWidgetItem *t = FapLigne(f->lvActivites, QStringLiteral("Théâtre"));
    ASSERT_NE(t, nullptr);
    // "Théâtre" is accepted like "Piscine", yet being over gives it picture 3 instead of 0.
    EXPECT_EQ(t->data(0, TFrmActivitePedagogique::RoleImage).toInt(), 3);
    EXPECT_EQ(t->foreground(0).color(), QColor(Qt::gray));
    EXPECT_EQ(FapNoms(f->lvActivites).first(), QStringLiteral("Théâtre"));
    EXPECT_EQ(FapLigne(f->lvActivites, QStringLiteral("Musée"))->foreground(0).color(),
              f->lvActivites->palette().text().color());

    // A revision asked and confirmed: back to the organiser.
    boxes.Script(MessageAnswer::No);
    // Answers are used in the order scripted, so the first click on the revision button gets No
    // and must leave the acceptance in place, and the second gets Yes. With the box of the empty
    // selection, that makes three shown.
    boxes.Script(MessageAnswer::Yes);
    ASSERT_TRUE(f->SelectionneActivite(musee));
    f->btnRevision->click();
    EXPECT_FALSE(DateEnBase("DATE_ACCEPTATION", musee).IsZero());
    ASSERT_TRUE(f->SelectionneActivite(musee));
    f->btnRevision->click();
    ASSERT_EQ(boxes.Shown().size(), 3);
    EXPECT_EQ(boxes.Shown()[2].text, QStringLiteral("Confirmez-vous le changement de statut de cette activité ?\n"
                                                     "Vous devrez à nouveau valider celle-ci par la suite."));
    // A revision clears the acceptance and the request alike. The outing is a draft again, which
    // is why it is found neither in the history nor among the waiting ones.
    EXPECT_TRUE(DateEnBase("DATE_ACCEPTATION", musee).IsZero());
    EXPECT_TRUE(DateEnBase("DATE_DEMANDE", musee).IsZero());
    EXPECT_EQ(FapLigne(f->lvActivites, QStringLiteral("Musée")), nullptr);
    f->btnEnAttente->click();
    EXPECT_EQ(FapLigne(f->lvActivites, QStringLiteral("Musée")), nullptr);

    // Another user's change is read again with "Actualiser la liste".
    FapExec(QStringLiteral("UPDATE ACTIVITE SET DATE_DEMANDE = DATE_DEPART WHERE ACTIVITE_ID = %1").arg(brouillon));
    EXPECT_EQ(FapLigne(f->lvActivites, QStringLiteral("Brouillon")), nullptr);
    f->btnActualiser->click();
    EXPECT_NE(FapLigne(f->lvActivites, QStringLiteral("Brouillon")), nullptr);
}

TEST_F(FenetreActivites, EmptyHistoryGoesBackToTheWaitingView)
{
    TQuery q(DataModule1->DBItm);
    // Both dates go to zero on every row, but the refusal flag of "Zoo" stays. The empty history
    // thus also shows that a refusal without a request date does not count. The update comes
    // before Ouvre(), so the window's first read sees it.
    q.SQL().Add(QStringLiteral("UPDATE ACTIVITE SET DATE_DEMANDE = :d, DATE_ACCEPTATION = :d"));
    q.ParamByName(QStringLiteral("d")).SetAsDateTime(TDateTime());
    q.ExecSQL();
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    TFrmActivitePedagogique *f = Ouvre();
    ASSERT_NE(f, nullptr);
    f->btnToutes->click();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Aucune activité dans l'historique !"));
    // After the message the window must be back in its waiting state as a whole: the view, the
    // checked button, the enabled decisions and the panel.
    EXPECT_FALSE(f->VueHistorique());
    EXPECT_TRUE(f->btnEnAttente->isChecked());
    EXPECT_TRUE(f->btnAccepter->isEnabled());
    EXPECT_TRUE(f->pnlEnAttente->isVisible());
}

TEST_F(FenetreActivites, SummaryPupilsAndScreenshot)
{
    // No answer is scripted, as this path should ask nothing; the last line of the test checks
    // that no box appeared.
    ScriptedMessageResponder boxes;
    TFrmActivitePedagogique *f = Ouvre();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->SelectionneActivite(musee));
    struct Attendue
    {
        const char *texte;
        int taille;
        bool gras, souligne;
        Qt::GlobalColor couleur;
    };
    // One line of each style the summary uses here: text, point size, bold, underlined, colour.
    // Lines are found by their exact text, so their order is not checked.
    const Attendue attendues[] = {
        {"Demande d'organisation d'activité scolaire", 16, true, false, Qt::black},
        {"Activité proposée : Musée", 12, true, false, Qt::black},
        {"Nombre d'élèves participants : 2", 10, false, false, Qt::darkGreen},
        {"Nombre d'élèves prévus à l'étude : 1", 10, false, false, Qt::red},
        {"Intérêt pédagogique", 10, true, true, Qt::black},
        {"Moyen de transport utilisé : Car scolaire", 10, false, false, Qt::black},
        {"Cout final : 13€", 10, false, false, Qt::black},
        {"Encadrement n°1 : M. Leroy", 10, false, false, Qt::black},
    };
    const TResumeActivite &resume = f->Resume();
    for (const Attendue &a : attendues) {
        const QString texte = QString::fromUtf8(a.texte);
        const auto l = std::find_if(resume.begin(), resume.end(),
                                    [&](const TLigneResume &x) { return x.Texte == texte; });
        // Has to stop the test, since the checks below would otherwise read through the end
        // iterator.
        ASSERT_NE(l, resume.end()) << a.texte;
        EXPECT_EQ(l->Taille, a.taille) << a.texte;
        EXPECT_EQ(l->Gras, a.gras) << a.texte;
        EXPECT_EQ(l->Souligne, a.souligne) << a.texte;
        EXPECT_EQ(l->Couleur, QColor(a.couleur)) << a.texte;
    }
    // What is shown is what was built, line for line.
    const QStringList affichees = f->reResume->toPlainText().split(QLatin1Char('\n'));
    EXPECT_TRUE(affichees.contains(QStringLiteral("Cout final : 13€")));
    // The contribution is 0: no cost line before the final one.
    EXPECT_FALSE(f->reResume->toPlainText().contains(QStringLiteral("Cout de l'activité")));
    const QTextBlock titre = f->reResume->document()->firstBlock();
    EXPECT_EQ(titre.text(), QStringLiteral("Demande d'organisation d'activité scolaire"));
    // Qt may hold the bold weight on the block or on its first piece of text, depending on how the
    // line was inserted; either one will do.
    EXPECT_TRUE(titre.charFormat().fontWeight() >= QFont::Bold || titre.begin().fragment().charFormat().fontWeight() >= QFont::Bold);
    EXPECT_EQ(titre.blockFormat().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

    // Pupils by class: participants counted apart from the pupil at study, in red.
    f->btnAfficherEleves->click();
    EXPECT_TRUE(f->tvEleves->isVisible());
    EXPECT_FALSE(f->reResume->isVisible());
    int activite = 0, etude = 0;
    bool rouge = false;
    for (int i = 0; i < f->tvEleves->topLevelItemCount(); ++i) {
        QTreeWidgetItem *c = f->tvEleves->topLevelItem(i);
        // Columns 1 and 2 hold the class's participants and its pupils at study. Adding them over
        // the classes gives totals that do not depend on whether e2 shares a class with e0 or e1.
        activite += c->text(1).toInt();
        etude += c->text(2).toInt();
        for (int j = 0; j < c->childCount(); ++j)
            if (c->child(j)->text(0) == nom2)
                rouge = c->child(j)->foreground(0).color() == QColor(Qt::red);
            else
                EXPECT_NE(c->child(j)->foreground(0).color(), QColor(Qt::red));
    }
    EXPECT_EQ(activite, 2);
    EXPECT_EQ(etude, 1);
    EXPECT_TRUE(rouge);
    f->btnAfficherEleves->click();
    EXPECT_TRUE(f->reResume->isVisible());

    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    // Lets the switch back to the summary be laid out and painted before the window is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmActivitePedagogique.png")));
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

TEST_F(FenetreActivites, RequestAndAttendanceDocuments)
{
    ScriptedMessageResponder boxes;
    TFrmActivitePedagogique *f = Ouvre();
    ASSERT_NE(f, nullptr);
    QList<QStringList> apercus;
    // Replaces the preview window and keeps the texts of each document, one list per document. It
    // captures apercus by reference and is removed by the fixture's destructor.
    SetReportPreviewHandler([&](TReportDocument &document) {
        QStringList t;
        for (const TReportPage &page : document.Pages())
            t << page.Texts();
        apercus << t;
        return true;
    });
    TActivite *m = f->Activite(musee);
    ASSERT_NE(m, nullptr);
    f->ImprimeDemande(m);
    f->ImprimeListePresences(m);
    // A null outing must be ignored without a message: two previews are expected from three calls,
    // and no box at the end.
    f->ImprimeDemande(nullptr);
    ASSERT_EQ(apercus.size(), 2);
    // The separator keeps neighbouring texts apart, so an expected phrase has to lie within one
    // printed text and cannot be matched across two.
    const QString demande = apercus[0].join(QLatin1Char('|'));
    QStringList classes{classe0, classe1};
    // The request prints the class labels in sorted order, which need not be the order in which e0
    // and e1 were picked.
    classes.sort();
    for (const QString &attendu :
         {QStringLiteral("Activité : Musée"), QStringLiteral("Nombre d'élèves : 2 élèves"),
          QStringLiteral("Encadrement (1 encadrant) : M. Leroy"), QStringLiteral("Transport : Car scolaire"),
          QStringLiteral("Coût par élève : 12,50"), QStringLiteral("Départ : L'école à 09:00"),
          QString(QStringLiteral("Classes participantes : ") + classes.join(QStringLiteral(", "))),
          QStringLiteral("Athénée de Test")})
        EXPECT_TRUE(demande.contains(attendu)) << attendu.toStdString() << "\n" << demande.toStdString();

    // One band per class, the pupil at study left out.
    const QString liste = apercus[1].join(QLatin1Char('|'));
    EXPECT_TRUE(liste.contains(classe0)) << liste.toStdString();
    EXPECT_TRUE(liste.contains(classe1));
    EXPECT_FALSE(liste.contains(f->Ecole()->GetEleveById(e2)->GetNomMajuscule()));
    EXPECT_TRUE(liste.contains(f->Ecole()->GetEleveById(e0)->GetNomMajuscule()));
    std::unique_ptr<TRapport2> r = f->RapportListePresences(m);
    ASSERT_NE(r, nullptr);
    // The pupils' classes are distinct objects but could carry the same label, and the report
    // groups by label; one group is then right.
    EXPECT_EQ(r->Tree()->topLevelItemCount(), classe0 == classe1 ? 1 : 2);
    EXPECT_EQ(r->NodeCount(), r->Tree()->topLevelItemCount() + 2);
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

TEST_F(FenetreActivites, ParentsNoticeRecordsPerResponsableAndMarkedSent)
{
    // Set before the window reads its pupils. With the flag at 1, e0 gets a record for each of two
    // responsible adults, e1 gets one, and e2 gets none, being at study: 2 + 1 + 0 makes the 3
    // records expected below.
    FapExec(QStringLiteral("UPDATE ADRESSE SET FLG_RESPONSABLE2_COURRIER = 1 WHERE ELEVE_ID = %1").arg(e0));
    FapExec(QStringLiteral("UPDATE ADRESSE SET FLG_RESPONSABLE2_COURRIER = 0 WHERE ELEVE_ID = %1").arg(e1));
    gFapDonnees.clear();
    gFapAppels = 0;
    SetPrintingLibraryLoaderForTests(
        [] { return std::optional<TPrintingLibraryEntries>(TPrintingLibraryEntries{&FapShow, &FapPdf}); });
    ScriptedMessageResponder boxes({MessageAnswer::Yes});
    TFrmActivitePedagogique *f = Ouvre();
    ASSERT_NE(f, nullptr);
    f->ImprimeAvisParents(f->Activite(musee));
    // One call carries the records of all the pupils; they are told apart inside the XML, not by
    // the number of calls.
    ASSERT_EQ(gFapAppels, 1);
    ASSERT_EQ(gFapDonnees.size(), 1);
    QXmlStreamReader xml(gFapDonnees[0]);
    QList<QXmlStreamAttributes> fiches;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Eleve"))
            fiches << xml.attributes();
    // atEnd() is also true after a parsing error, so without this check a truncated document would
    // pass for a short one.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    ASSERT_EQ(fiches.size(), 3);
    QMap<QString, int> parEleve;
    for (const QXmlStreamAttributes &a : fiches) {
        ++parEleve[a.value(QStringLiteral("EleveID")).toString()];
        EXPECT_EQ(a.value(QStringLiteral("LieuActivite")), QStringLiteral("Musée"));
        EXPECT_EQ(a.value(QStringLiteral("ObjetActivite")), QStringLiteral("Découvrir l'art & la peinture - en vrai"));
        EXPECT_EQ(a.value(QStringLiteral("RemarqueActivite")), QStringLiteral("Prévoir un pique-nique et un k-way"));
        EXPECT_EQ(a.value(QStringLiteral("TypeActivite")), QStringLiteral("extra-muros"));
        EXPECT_EQ(a.value(QStringLiteral("NumRTF")), QStringLiteral("0"));
        EXPECT_EQ(a.value(QStringLiteral("HeureActivite")), QStringLiteral("09:00"));
        EXPECT_TRUE(a.value(QStringLiteral("MailObjet")).startsWith(QStringLiteral("Avis d'activité - ")));
    }
    EXPECT_EQ(parEleve.value(QString::number(e0)), 2);
    EXPECT_EQ(parEleve.value(QString::number(e1)), 1);
    EXPECT_EQ(parEleve.value(QString::number(e2)), 0);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text,
              QStringLiteral("Les documents ont été imprimés. Les marquer comme envoyés aux parents ?"));
    // Marking as sent follows the Yes scripted above and stores the fixed clock's day along with
    // the current user's name.
    EXPECT_EQ(DateEnBase("IMPRESSION_DATE", musee).ToDate(), QDate(kYear, 10, 15));
    TQuery q(DataModule1->DBItm);
    EXPECT_EQ(FapChamp(q, QStringLiteral("SELECT IMPRESSION_USER FROM ACTIVITE WHERE ACTIVITE_ID = %1").arg(musee))
                  .AsString(),
              CurrentUser.NomUtilisateur);
}

TEST_F(FenetreActivites, ParentsNoticeWithoutItsModelSendsNothing)
{
    // Takes away the document the notice is built from. The window must then name the number in
    // its message, call no printing entry and leave the outing unmarked.
    FapExec(QStringLiteral("DELETE FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = 118"));
    gFapAppels = 0;
    SetPrintingLibraryLoaderForTests(
        [] { return std::optional<TPrintingLibraryEntries>(TPrintingLibraryEntries{&FapShow, &FapPdf}); });
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    TFrmActivitePedagogique *f = Ouvre();
    ASSERT_NE(f, nullptr);
    f->ImprimeAvisParents(f->Activite(musee));
    EXPECT_EQ(gFapAppels, 0);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_TRUE(boxes.Shown()[0].text.contains(QStringLiteral("118"))) << boxes.Shown()[0].text.toStdString();
    EXPECT_TRUE(DateEnBase("IMPRESSION_DATE", musee).IsZero());
}

TEST_F(FenetreActivites, PrintOfferAndChoice)
{
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    TFrmActivitePedagogique *f = Ouvre();
    ASSERT_NE(f, nullptr);
    FapOffres offres;
    RegisterMessageReceiver(&offres);
    f->lvActivites->clearSelection();
    TWindowMessage impression(MSG_IMPRESSION);
    // sendEvent() delivers at once and leaves the event with the caller, so the result can be
    // checked on the next line and the same object sent again below.
    QCoreApplication::sendEvent(f, &impression);
    EXPECT_EQ(offres.Nombre, 0);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Veuillez sélectionner une activité."));

    ASSERT_TRUE(f->SelectionneActivite(musee));
    QCoreApplication::sendEvent(f, &impression);
    EXPECT_EQ(offres.Rapports, (QStringList{QStringLiteral("Demande d'organisation d'activité scolaire"),
                                            QStringLiteral("Avis d’activité scolaire à destination des parents"),
                                            QStringLiteral("Liste de présences à l'activité")}));
    // offres is a local, so it leaves the receivers here, before the function ends.
    UnregisterMessageReceiver(&offres);
    QStringList titres;
    SetReportPreviewHandler([&](TReportDocument &document) {
        titres << document.JobTitle();
        return true;
    });
    TPrintChoiceMessage choix;
    // The index counts from 0 in the list offered above: 2 is the attendance list, which goes
    // through the preview handler and not through the printing library.
    choix.ReportIndex = 2;
    QCoreApplication::sendEvent(f, &choix);
    ASSERT_EQ(titres.size(), 1);
    EXPECT_TRUE(titres[0].contains(QStringLiteral("Musée"))) << titres[0].toStdString();
}

TEST_F(FenetreActivites, ModifyOpensTheWizardInValidationModeAndSavedActivityReloads)
{
    ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok});
    TFrmActivitePedagogique *f = Ouvre();
    ASSERT_NE(f, nullptr);

    // Without a selection nothing opens and nothing is said.
    f->lvActivites->clearSelection();
    f->btnModifier->click();
    EXPECT_TRUE(boxes.Shown().isEmpty());

    ASSERT_TRUE(f->SelectionneActivite(musee));
    int ouverte = 0;
    QString nom;
    int appels = 0;
    bool modifier = false;
    // Stands in for the user in front of the modal wizard: notes what it shows, then cancels. The
    // calls are counted before the type is checked, so another dialog would give one call with
    // ouverte still at 0.
    ScopedModalHandler assistant([&](QDialog &d) {
        ++appels;
        if (auto *w = dynamic_cast<TFrmAssistantActivite *>(&d)) {
            ouverte = w->cmbActivite->currentData().toInt();
            nom = w->cmbActivite->currentText();
            // Opened from here, the wizard is tied to changing an existing outing: the choice of a
            // new one must be disabled, not merely unchecked.
            modifier = w->rbModifier->isChecked() && !w->rbNouvelle->isEnabled();
        }
        d.reject();
        return int(QDialog::Rejected);
    });
    f->btnModifier->click();
    EXPECT_EQ(appels, 1);
    EXPECT_EQ(ouverte, musee);
    EXPECT_EQ(nom, QStringLiteral("Musée"));
    EXPECT_TRUE(modifier);
    EXPECT_TRUE(DateEnBase("DATE_ACCEPTATION", musee).IsZero());
    EXPECT_EQ(FapNoms(f->lvActivites), (QStringList{"Musée", "Ferme"}));

    // Another window saved an outing (6060): the view is rebuilt, the selection kept.
    ASSERT_TRUE(f->SelectionneActivite(musee));
    // This is the window's own list, so the object changes at once, but the rows on screen stay as
    // they are until the message below. "Ferme", now accepted, then leaves the waiting view.
    TAllActivite *activites = f->Ecole()->GetAllActivite();
    TActivite *ferm = activites->FindById(ferme);
    ferm->Accepte(Clock::Today());
    activites->Add(ferm);
    activites->Save();
    TWindowMessage sauvee(MSG_FENETRE_6060);
    SendToAllWindows(sauvee);
    EXPECT_EQ(FapNoms(f->lvActivites), (QStringList{"Musée"}));
    EXPECT_EQ(f->ActiviteSelectionnee(), musee);
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

// The list sorts by the mouse: the column under the pointer in the header,
// each release reversing the direction; dates as dates, the rest as text
// without case. Dates: Musée 20/10, Ferme 22/10, piscine 25/10, Zoo 05/11.
TEST_F(FenetreActivites, ListSortedByTheHeaderUnderThePointer)
{
    // The small letter makes case count: an order by character code would put "piscine" after
    // "Zoo", whereas the expected lists keep it before.
    FapExec(QStringLiteral("UPDATE ACTIVITE SET NOM_ACTIVITE = 'piscine' WHERE ACTIVITE_ID = %1").arg(piscine));
    ScriptedMessageResponder boxes;
    TFrmActivitePedagogique *f = Ouvre();
    ASSERT_NE(f, nullptr);
    f->btnToutes->click();
    ASSERT_EQ(FapNoms(f->lvActivites), (QStringList{"Musée", "Ferme", "piscine", "Zoo"}));
    ASSERT_EQ(f->ActiviteSelectionnee(), musee);
    QHeaderView *entete = f->lvActivites->header();
    struct Clic
    {
        int colonne;
        bool basEntete; // the header's last pixel row
        QStringList attendus;
    };
    // One direction is shared by all the columns and starts ascending, so the clicks give
    // descending, ascending, descending, ascending, even when the column changes. The third row
    // also proves that dates are compared as dates: as text, "05/11" would come last in descending
    // order, not first.
    const Clic clics[] = {
        {0, false, {"Zoo", "piscine", "Musée", "Ferme"}},
        {0, false, {"Ferme", "Musée", "piscine", "Zoo"}},
        {2, false, {"Zoo", "piscine", "Ferme", "Musée"}},
        {2, true, {"Musée", "Ferme", "piscine", "Zoo"}},
    };
    for (const Clic &c : clics) {
        // The middle of the column, well away from its edges, where a press would start a resize.
        // The event goes to the header's viewport, which is what receives the mouse in a Qt item
        // view.
        const int x = entete->sectionViewportPosition(c.colonne) + entete->sectionSize(c.colonne) / 2;
        const int y = c.basEntete ? entete->height() - 1 : 5;
        QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, QPoint(x, y));
        EXPECT_EQ(FapNoms(f->lvActivites), c.attendus) << c.colonne;
        // The shown request stays.
        EXPECT_EQ(f->ActiviteSelectionnee(), musee);
        EXPECT_FALSE(f->Resume().empty());
    }

    // A click on a row selects it and reverses the direction without sorting;
    // the next load sorts on the date that way.
    QTreeWidgetItem *zoo = FapLigne(f->lvActivites, QStringLiteral("Zoo"));
    ASSERT_NE(zoo, nullptr);
    QTest::mouseClick(f->lvActivites->viewport(), Qt::LeftButton, {},
                      f->lvActivites->visualItemRect(zoo).center());
    EXPECT_EQ(f->ActiviteSelectionnee(), zoo->data(0, TFrmActivitePedagogique::RoleActivite).toInt());
    // The direction is now descending, but the rows have not moved yet; the reload by the button
    // below makes it visible.
    EXPECT_EQ(FapNoms(f->lvActivites), (QStringList{"Musée", "Ferme", "piscine", "Zoo"}));
    f->btnToutes->click();
    EXPECT_EQ(FapNoms(f->lvActivites), (QStringList{"Zoo", "piscine", "Ferme", "Musée"}));
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

// A user without the "Activité" module: every decision is refused by the
// save, with the refusal shown, and nothing is written nor lost.
TEST_F(FenetreActivites, DecisionsRefusedWithoutTheActivityModule)
{
    const int activite = ModuleIndex(QStringLiteral("Activité"));
    // The usual mask with a single bit cleared. Were the index 3, 32767 would become 32759.
    main = OuvreSessionPrincipale(QStringLiteral("SANS"), ((1 << 15) - 1) & ~(1 << activite), activite);
    ScriptedMessageResponder boxes;
    // Built directly, as Ouvre() would open a session with every module. Being a local, it is
    // destroyed before main, whose school it uses.
    TFrmActivitePedagogique f;
    f.SetEcole(main->Ecole());
    f.show();
    QCoreApplication::processEvents();
    const QString refus = QStringLiteral("Vous n'êtes pas autorisé à faire cette action.");
    struct Decision
    {
        const char *nom;
        int id;
        bool historique;
        // A pointer to member lets the same loop press a different button of the window for each
        // decision.
        QPushButton *TFrmActivitePedagogique::*bouton;
        bool confirmation;
    };
    const Decision decisions[] = {
        {"Musée", musee, false, &TFrmActivitePedagogique::btnAccepter, false},
        {"Ferme", ferme, false, &TFrmActivitePedagogique::btnRefuser, false},
        {"Piscine", piscine, true, &TFrmActivitePedagogique::btnRevision, true},
    };
    for (const Decision &d : decisions) {
        SCOPED_TRACE(d.nom);
        // The stored values are taken before the click, since the three outings start from
        // different states: "Piscine" already has an acceptance date, the other two have none.
        const TDateTime demande = DateEnBase("DATE_DEMANDE", d.id);
        const TDateTime acceptation = DateEnBase("DATE_ACCEPTATION", d.id);
        const int refusee = Refus(d.id);
        (d.historique ? f.btnToutes : f.btnEnAttente)->click();
        ASSERT_TRUE(f.SelectionneActivite(d.id));
        const qsizetype avant = boxes.Shown().size();
        // The revision asks before it saves, so Yes has to be queued ahead of the Ok that closes
        // the refusal. That makes two boxes for it and one for the other decisions.
        if (d.confirmation)
            boxes.Script(MessageAnswer::Yes);
        boxes.Script(MessageAnswer::Ok);
        (f.*d.bouton)->click();
        ASSERT_EQ(boxes.Shown().size(), avant + (d.confirmation ? 2 : 1));
        EXPECT_EQ(boxes.Shown().last().text, refus);
        EXPECT_EQ(DateEnBase("DATE_DEMANDE", d.id).Value(), demande.Value());
        EXPECT_EQ(DateEnBase("DATE_ACCEPTATION", d.id).Value(), acceptation.Value());
        EXPECT_EQ(Refus(d.id), refusee);
        // The refused change is not kept in the window either.
        EXPECT_NE(FapLigne(f.lvActivites, QString::fromUtf8(d.nom)), nullptr);
        // Fetched again after the click, so it shows what the window now holds. A decision left on
        // the object would be written by the next save that succeeds.
        TActivite *a = f.Activite(d.id);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->DATE_DEMANDE.Value(), demande.Value());
        EXPECT_EQ(a->DATE_ACCEPTATION.Value(), acceptation.Value());
        EXPECT_EQ(a->FLG_REFUS, refusee == 1);
    }
}
