// The outing drafting wizard: its rules without a window (supervision norms,
// hour boxes, final cost, missing information), then the wizard offscreen on
// the fixture's year: the new and modify routes, the refusals of each page,
// the supervisor conflicts, the submission question, 6060, and a cancel that
// writes nothing.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "childcare/Class_Activite.h"
#include "childcare/Class_ActiviteEleve.h"
#include "childcare/RegleAssistantActivite.h"
#include "childcare/ui/Frm_AssistantActivite.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/ui/InputControls.h"
#include "documents/DocumentsSchema.h"
#include "model/school/Class_User.h"
#include "model/school/QUIOCLASSE.h"
#include "fees/FeesSchema.h"
#include "model/school/tests/year/YearFixture.h"
#include "platform/ui/WizardPages.h"
#include "shell/WindowMessages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// ---- Rules --------------------------------------------------------------

TEST(RegleAssistantActivite, SupervisorBoxFollowsTheNorms)
{
    // The pairs sit on both sides of every step: one box up to 25 participants, a second from 26,
    // then one more at 41, 56 and 71. Nobody going needs no box, and 300 still gives 5, so the
    // answer stops at the number of supervisor boxes the wizard has.
    const std::pair<int, int> cas[] = {{0, 0}, {1, 1}, {25, 1}, {26, 2}, {40, 2}, {41, 3},
                                       {55, 3}, {56, 4}, {70, 4}, {71, 5}, {300, 5}};
    for (auto [participants, boite] : cas)
        EXPECT_EQ(CaseEncadrementRequise(participants), boite) << participants;
}

TEST(RegleAssistantActivite, HourBoxesArePadded)
{
    struct Cas
    {
        QString h, m, hAttendue, mAttendue;
    };
    // An hour alone gets its minutes: "7" with nothing becomes 07:00. The reverse does not hold:
    // minutes "5" without an hour become "05" and the hour stays empty. Two empty boxes stay
    // empty, so a time nobody typed can still be told from midnight.
    const Cas cas[] = {{"7", "", "07", "00"}, {"7", "5", "07", "05"}, {"", "", "", ""},
                       {"12", "30", "12", "30"}, {"", "5", "", "05"}};
    for (const Cas &c : cas) {
        // NormaliseHeureMinute rewrites its two arguments in place, so it works on copies and the
        // typed values remain for the failure message.
        QString h = c.h, m = c.m;
        NormaliseHeureMinute(h, m);
        EXPECT_EQ(h, c.hAttendue) << c.h.toStdString();
        EXPECT_EQ(m, c.mAttendue) << c.m.toStdString();
    }
}

TEST(RegleAssistantActivite, FirstHourOutOfRange)
{
    struct Cas
    {
        QString hd, md, hr, mr;
        int attendu;
    };
    // The answer is the position of the first bad box in the order departure hour, departure
    // minute, return hour, return minute, or -1. With 09:60 and 24:00 two boxes are wrong and the
    // minute at position 1 wins. 23 and 59 are the last values accepted, and empty boxes are not
    // out of range.
    const Cas cas[] = {{"09", "00", "12", "00", -1}, {"23", "59", "23", "59", -1}, {"24", "00", "12", "00", 0},
                       {"09", "60", "24", "00", 1},  {"09", "00", "24", "99", 2},  {"09", "00", "12", "60", 3},
                       {"", "", "", "", -1}};
    for (const Cas &c : cas)
        EXPECT_EQ(PremiereHeureHorsLimite(c.hd, c.md, c.hr, c.mr), c.attendu)
            << c.hd.toStdString() << ':' << c.md.toStdString() << ' ' << c.hr.toStdString() << ':'
            << c.mr.toStdString();
}

TEST(RegleAssistantActivite, FinalCostToTheCentHalvesToEven)
{
    struct Cas
    {
        QString cout, contribution, attendu;
    };
    // Amounts are texts with a decimal comma. 0,125 lies halfway between 0,12 and 0,13 and goes to
    // the even 0,12. An empty box on either side gives an empty result instead of counting as
    // zero, a whole result carries no decimals, and a contribution above the cost gives a negative
    // one: 3 less 5 is -2.
    const Cas cas[] = {{"12,5", "4,25", "8,25"}, {"10", "0", "10"},   {"10", "", ""},
                       {"", "3", ""},            {"0,125", "0", "0,12"}, {"3", "5", "-2"}};
    for (const Cas &c : cas)
        EXPECT_EQ(CoutFinalTexte(c.cout, c.contribution), c.attendu) << c.cout.toStdString();
}

// Builds a form for which LignesManquantes has nothing to say. The cases of the next test each
// spoil a new copy of it, so a line they get can only come from their own change.
TFormulaireActivite FormulaireComplet()
{
    TFormulaireActivite f;
    f.Nom = QStringLiteral("Musée");
    f.Rue = QStringLiteral("Rue Haute");
    f.Numero = QStringLiteral("1");
    f.CodePostal = QStringLiteral("1000");
    f.Telephone = QStringLiteral("02 000 00 00");
    f.HeureDepart = QStringLiteral("09");
    f.MinuteDepart = QStringLiteral("00");
    f.HeureRetour = QStringLiteral("12");
    f.MinuteRetour = QStringLiteral("00");
    f.Organisateur = QStringLiteral("DUPONT Jean");
    f.Encadrants[0] = QStringLiteral("MARTIN Luc");
    f.Cours[0] = QStringLiteral("Histoire");
    f.Cout = QStringLiteral("5");
    // Today is a field of the form, so the date rule can be tested without the clock. The outing
    // is set one day later because an outing on the day itself is reported as incorrect, as the
    // "today" case shows.
    f.Aujourdhui = Day(2024, 10, 1);
    f.Dates << Day(2024, 10, 2);
    f.Objectifs = QStringLiteral("Voir");
    f.Participants = 3;
    return f;
}

TEST(RegleAssistantActivite, MissingInformationLines)
{
    // The baseline comes first: if the complete form already gave a line, the lists expected below
    // would be wrong for a reason unrelated to their cases.
    EXPECT_TRUE(LignesManquantes(FormulaireComplet()).isEmpty());

    struct Cas
    {
        const char *nom;
        std::function<void(TFormulaireActivite &)> change;
        // The lines expected at the top of the result, in this order. An empty list means that the
        // whole result must be empty, closing hint included.
        QStringList attendues;
    };
    const Cas cas[] = {
        {"name and phone",
         [](TFormulaireActivite &f) {
             f.Nom.clear();
             f.Telephone.clear();
         },
         {"- Le libellé l'activité est manquant", "- Le numéro de téléphone du lieu de l'activité est manquant"}},
        // Alone, the return place sits in a sub-panel and fails nothing.
        {"return place alone",
         [](TFormulaireActivite &f) {
             f.LieuRetourVisible = true;
             f.LieuRetour.clear();
         },
         {}},
        {"minutes and return place",
         [](TFormulaireActivite &f) {
             // FormulaireComplet leaves LieuRetour empty, so showing its box is enough to make it
             // missing. Together with the missing minutes it now gets its line, unlike in the case
             // above where it was the only gap.
             f.MinuteDepart.clear();
             f.LieuRetourVisible = true;
         },
         {"- L'heure de début de l'activité est manquante", "- Le lieu de retour de l'activité est manquant"}},
        {"too few supervisors",
         [](TFormulaireActivite &f) {
             // Two separate rules: the flag gives the line about the number of supervisors, while
             // the visible but empty box at index 1 gives the line about the name, which counts
             // from 1 and so says "2e".
             f.EncadrementSuffisant = false;
             f.EncadrantVisible[1] = true;
         },
         {"- Le nombre de personne pour l'encadrement est insuffisant",
          "- Le nom du 2e encadrement de l'activité est manquant"}},
        {"private coach",
         [](TFormulaireActivite &f) { f.SocieteVisible = true; },
         {"- Le nom de la société de transport de l'activité est manquant"}},
        {"today",
         [](TFormulaireActivite &f) { f.Dates = {Day(2024, 10, 1)}; },
         {"- Le(s) date(s) de l'activité ne sont pas correctes"}},
        {"no pupil",
         [](TFormulaireActivite &f) {
             f.Participants = 0;
             // Spaces alone count as an empty text.
             f.Objectifs = QStringLiteral("  ");
         },
         {"- L'intérêt pédagogique de l'activité est manquant", "- Aucun élève n'a été choisi pour cette activité"}},
    };
    for (const Cas &c : cas) {
        // A fresh form for each case, so that changes do not add up from one to the next.
        TFormulaireActivite f = FormulaireComplet();
        c.change(f);
        QStringList l = LignesManquantes(f);
        if (c.attendues.isEmpty()) {
            EXPECT_TRUE(l.isEmpty()) << c.nom;
            continue;
        }
        // Four more lines follow the missing ones, the first of them blank and the last one the
        // hint about "Terminer". With two missing lines the list has 6 entries and the blank one
        // is at index 2. The size is asserted because the checks below index into the list.
        ASSERT_EQ(l.size(), c.attendues.size() + 4) << c.nom << ": " << l.join('|').toStdString();
        EXPECT_EQ(l.mid(0, c.attendues.size()), c.attendues) << c.nom;
        EXPECT_TRUE(l[c.attendues.size()].isEmpty());
        EXPECT_TRUE(l.last().startsWith(QStringLiteral("ou appuyer sur le bouton \"Terminer\""))) << c.nom;
    }
}

// ---- The wizard ---------------------------------------------------------

void AsatSchema()
{
    // The fixture hands this function by address to its YearDb base, which is how the tables of
    // these modules come to be known along with the year's own.
    RegisterDocumentsSchema();
    RegisterAbsencesSchema();
    RegisterFeesSchema();
    RegisterChildcareSchema();
}

// Plays the part of another window of the program. Once registered as a message receiver, it
// counts the 6060 events that reach it, which lets a test see whether finishing the wizard told
// the windows, and how many times.
class AsatMessages6060 : public QObject
{
public:
    int Recus = 0;

protected:
    void customEvent(QEvent *event) override
    {
        // Other custom events are left uncounted, so Recus speaks of this message alone.
        if (event->type() == static_cast<QEvent::Type>(MSG_FENETRE_6060))
            ++Recus;
    }
};

// Common ground of the wizard tests: a year database, a fixed date, the organising teacher, and a
// hook that records which controls flash. GoogleTest builds a new object for each test, so the
// list of flashes starts empty every time. The helpers store activities directly or drive the
// wizard page by page as a user would.
class AssistantActivite : public YearDb
{
protected:
    AssistantActivite() : YearDb({60, 0, kYear}, &AsatSchema)
    {
        GlobalParams.ANNEE = kYear;
        GlobalParams.PRJ_ACTIVI = true;
        // Day values count in days, so adding 0.5 fixes the clock at noon on 1 October 2024. The
        // October and November dates used below then stay in the future whenever the tests run.
        Clock::SetFixed(TDateTime(Day(2024, 10, 1).Value() + 0.5));
        ecole = Load();
        // The teacher who organises in most tests. Where another outing must belong to somebody
        // else, the tests take value(2) instead.
        organisateur = school.teacherIds.value(1);
        // Replaces the wait of a flashing control by a hook that records the control's name, so
        // refusals can be checked without losing 250 ms each. The previous hook is returned and
        // kept for the destructor.
        m_pause = SetBlinkPause([this](QWidget *w, int ms) {
            // The hook runs in the middle of the flash, while the control is red, so the colour
            // can be checked here and would be missed after the call that caused it.
            EXPECT_EQ(ControlColour(w).rgb(), QColor(Qt::red).rgb());
            EXPECT_EQ(ms, 250);
            flashes << w->objectName();
        });
    }
    // The hook captures this fixture, so the earlier one must be put back before the object goes;
    // a later flash would otherwise call into a destroyed object.
    ~AssistantActivite() override { SetBlinkPause(m_pause); }

    // A stored activity of the fixture's year.
    int Ajoute(const QString &nom, TDateTime jour, int hDebut, int hFin, const QString &encadrant, int professeur,
               const QList<int> &participants = {}, const QList<int> &etudes = {}, bool soumise = false)
    {
        // The fields are filled well enough for a wizard that reopens the activity to be walked to
        // its end page without typing anything. Pupils are the exception: without participants the
        // request stays incomplete.
        auto *a = new TActivite;
        a->NOM_ACTIVITE = nom;
        a->ANNEE_ACTIVITE = kYear;
        a->DATE_DEPART = jour;
        a->HEURE_DEPART = TDateTime::EncodeTime(hDebut, 0, 0);
        a->HEURE_RETOUR = TDateTime::EncodeTime(hFin, 0, 0);
        a->LIEU_DEPART = a->LIEU_RETOUR = QStringLiteral("L'école");
        a->ORGANISATEUR_ID = professeur;
        a->ENCADREMENT[0] = encadrant;
        a->MATIERE[0] = QStringLiteral("Histoire");
        a->ADRESSE = QStringLiteral("Rue Haute");
        a->NUMERO = QStringLiteral("1");
        a->CODE_POSTAL = QStringLiteral("1000");
        a->LOCALITE = QStringLiteral("Bruxelles");
        a->TELEPHONE = QStringLiteral("02");
        a->RAISON = QStringLiteral("Voir");
        a->COUT_SANS_AMICALE = Currency::FromDouble(5);
        a->TYPE_TRANSPORT = ttBus;
        // The request date is what makes the activity submitted. Tests pass true for an outing
        // that must exist, to take a name or occupy people, without being open to modification.
        if (soumise)
            a->DATE_DEMANDE = Day(2024, 9, 20);
        // The activity goes in before its pupils because each row below carries its Id.
        TAllActivite *acts = ecole->GetAllActivite();
        acts->Add(a);
        acts->Save();
        TAllActiviteEleve *rangs = ecole->GetAllActiviteEleve();
        // Two passes over one row type: the participants first with FLG_ETUDE false, then the
        // pupils who stay in study with FLG_ETUDE true.
        for (bool etude : {false, true})
            for (int eleve : etude ? etudes : participants) {
                auto *r = new TActiviteEleve;
                r->ELEVE_ID = eleve;
                r->ACTIVITE_ID = a->Id;
                r->FLG_ETUDE = etude;
                rangs->Add(r);
            }
        rangs->Save();
        return a->Id;
    }

    // The pupils of the participants tree, in its order.
    static QList<QTreeWidgetItem *> Eleves(QTreeWidget *arbre)
    {
        // The tree has two levels, classes at the top and pupils below them. The result is one
        // flat list running through the classes, so a position in it says nothing about the
        // pupil's class.
        QList<QTreeWidgetItem *> l;
        for (int i = 0; i < arbre->topLevelItemCount(); ++i)
            for (int j = 0; j < arbre->topLevelItem(i)->childCount(); ++j)
                l << arbre->topLevelItem(i)->child(j);
        return l;
    }
    static void Coche(QTreeWidget *arbre, int n)
    {
        // Ticks the first n pupils and leaves the others as they are; it does not untick. If the
        // tree holds fewer than n pupils, it ticks them all and reports nothing, which is why a
        // test that needs an exact number checks the size of the tree first.
        const QList<QTreeWidgetItem *> l = Eleves(arbre);
        for (int i = 0; i < n && i < l.size(); ++i)
            l[i]->setCheckState(0, Qt::Checked);
    }
    // The pupil's id is held in the first column under the role after Qt::UserRole.
    static int Id(QTreeWidgetItem *item) { return item->data(0, Qt::UserRole + 1).toInt(); }

    static void Suivant(TFrmAssistantActivite &f, const char *page)
    {
        // Checks that the page lets the user go on, and that the next one is the page expected. A
        // failed ASSERT leaves only the function it stands in, so the tests wrap their calls in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(f.Pages->Next()) << "from " << f.Pages->CurrentName().toStdString();
        ASSERT_EQ(f.Pages->CurrentName(), QLatin1String(page));
    }

    // A new outing up to the end page, complete.
    void Remplit(TFrmAssistantActivite &f, int eleves = 3, const QString &heure = QStringLiteral("9"))
    {
        Suivant(f, "wmPageLieu");
        f.edtNom->setText(QStringLiteral("Musée des sciences"));
        f.edtRue->setText(QStringLiteral("Rue Vautier"));
        f.edtNumero->setText(QStringLiteral("29"));
        f.edtCodePostal->setText(QStringLiteral("1000"));
        f.edtLocalite->setText(QStringLiteral("Bruxelles"));
        f.edtTelephone->setText(QStringLiteral("02 627 42 11"));
        Suivant(f, "wmPageDatesEtHeures");
        f.dtpDepart->setDate(QDate(2024, 10, 10));
        // The default "9" has no leading zero and the minutes are not typed, which leaves the
        // padding to the dates page: the test reads back 09 and 00.
        f.edtHeureDepart->setText(heure);
        f.edtHeureRetour->setText(QStringLiteral("15"));
        Suivant(f, "wmPageDescriptionEtInteret");
        f.memObjectifs->setPlainText(QStringLiteral("Découvrir les fossiles"));
        f.cmbCours[0]->setEditText(QStringLiteral("Sciences"));
        Suivant(f, "wmPageElevesActivite");
        // With eleves at 0 nobody is ticked and the walk still reaches the end page, but with an
        // incomplete request.
        Coche(f.tvParticipants, eleves);
        Suivant(f, "wmPageElevesEtude");
        Suivant(f, "wmPageCoursEtPersonnesConcernes");
        // The same name as in several stored activities. A test that has such an outing on 10
        // October must pass another starting hour, or the supervisors page refuses to go on.
        f.cmbEncadrant[0]->setEditText(QStringLiteral("MARTIN Luc"));
        Suivant(f, "wmPageInfosSupplementaires");
        // Letters and a third decimal never reach the boxes.
        QTest::keyClicks(f.edtCout, QStringLiteral("12a,5"));
        EXPECT_EQ(f.edtContribution->text(), QStringLiteral("0"));
        // The box already holds "0", so it is selected first and the typed text replaces it. Of
        // "x4,257" the letter and the third decimal are dropped, leaving 4,25; in the same way
        // "12a,5" gave 12,5.
        f.edtContribution->selectAll();
        QTest::keyClicks(f.edtContribution, QStringLiteral("x4,257"));
        Suivant(f, "wmPageDeFin");
    }

    static int Rangs(int activite, int etude)
    {
        // Counts in the table and not in the collections in memory, so it shows what was really
        // written. Pass 0 for the participants and 1 for the pupils in study.
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM ACTIVITE_ELEVE WHERE ACTIVITE_ID = %1 AND FLG_ETUDE = %2")
                          .arg(activite)
                          .arg(etude))
            .toInt();
    }

    // The wizards receive this as a plain pointer. They are local to the test bodies and so are
    // destroyed before the fixture that owns the school.
    std::unique_ptr<TEcole> ecole;
    int organisateur = 0;
    // Object names of the controls that flashed, in order. A control refused twice appears twice.
    QStringList flashes;

private:
    BlinkPause m_pause;
};

TEST_F(AssistantActivite, NewOutingSubmittedWritesItsPupilsAndTellsTheWindows)
{
    AsatMessages6060 recap;
    RegisterMessageReceiver(&recap);
    TFrmAssistantActivite f;
    f.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
    // No activity of his yet: straight to a new one.
    EXPECT_TRUE(f.rbNouvelle->isChecked());
    // Without a stored activity of his there is nothing to modify, so the choice is closed as well
    // as not selected.
    EXPECT_FALSE(f.rbModifier->isEnabled());
    ASSERT_NO_FATAL_FAILURE(Remplit(f));
    // The hour boxes left the dates page padded.
    EXPECT_EQ(f.edtHeureDepart->text(), QStringLiteral("09"));
    EXPECT_EQ(f.edtMinuteDepart->text(), QStringLiteral("00"));
    EXPECT_FALSE(f.Incomplet()) << f.LignesManquantes().join('\n').toStdString();
    // A complete request cannot just be closed: it has to be finished or cancelled. The same call
    // gives true after Finish.
    EXPECT_FALSE(f.PeutFermer());
    ASSERT_FALSE(f.Resume().isEmpty());
    // The whole line is compared: text, size, weight and alignment. The extra parentheses keep the
    // commas inside the braces from being read as separators between macro arguments.
    EXPECT_EQ(f.Resume().first(),
              (TLigneResume{.Texte = QStringLiteral("Demande d'organisation d'une activité scolaire"), .Taille = 16, .Gras = true, .Alignement = Qt::AlignHCenter}));
    // Remplit chooses no transport, so this is the wizard's default. It must also be stored as
    // ttAPied, which is checked further down.
    EXPECT_TRUE(f.Resume().contains(
        TLigneResume{.Texte = QStringLiteral("Moyen de transport utilisé : À pied"), .Taille = 12}));
    EXPECT_EQ(f.edtCout->text(), QStringLiteral("12,5"));
    EXPECT_EQ(f.edtContribution->text(), QStringLiteral("4,25"));
    EXPECT_TRUE(f.Resume().contains(
        TLigneResume{.Texte = QStringLiteral("Intervention de l'amicale : 4,25€"), .Taille = 12}));
    // 12,5 less 4,25.
    EXPECT_TRUE(
        f.Resume().contains(TLigneResume{.Texte = QStringLiteral("Cout final : 8,25€"), .Taille = 12}));
    EXPECT_TRUE(f.Resume().contains(
        TLigneResume{.Texte = QStringLiteral("Nombres d'élèves concernés : 3"), .Taille = 12}));

    // The only question expected is the one about sending the request. Answering Yes is what makes
    // the saved activity EnTraitement instead of EnCreation.
    ScriptedMessageResponder oui({MessageAnswer::Yes});
    f.Pages->Finish();
    ASSERT_EQ(oui.Shown().size(), 1);
    EXPECT_TRUE(oui.Shown()[0].text.startsWith(
        QStringLiteral("Voulez-vous envoyer maintenant de votre demande au responsable ?")));
    // One message for the whole save, although an activity and three pupils' rows were written.
    EXPECT_EQ(recap.Recus, 1);
    EXPECT_TRUE(f.PeutFermer());

    const int id = f.ActiviteId();
    ASSERT_GT(id, 0);
    // A collection separate from the school's, so the checks concern what was stored and not the
    // objects the wizard worked on.
    TAllActivite relue(kYear);
    const TActivite *a = relue.FindById(id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetEtat(), TEtatActivite::EnTraitement);
    EXPECT_EQ(a->DATE_DEPART, Day(2024, 10, 10));
    // An outing of one day has no return date: the field stays 0 and does not repeat the departure
    // day.
    EXPECT_EQ(a->DATE_RETOUR.Value(), 0);
    EXPECT_EQ(FormatTimeShort(a->HEURE_DEPART), QStringLiteral("09:00"));
    EXPECT_EQ(a->COUT_SANS_AMICALE, Currency::FromDouble(12.5));
    EXPECT_EQ(a->COUT_AMICALE, Currency::FromDouble(4.25));
    EXPECT_EQ(a->TYPE_TRANSPORT, int(ttAPied));
    EXPECT_EQ(a->ORGANISATEUR_ID, organisateur);
    EXPECT_EQ(a->ENCADREMENT[0], QStringLiteral("MARTIN Luc"));
    EXPECT_EQ(Rangs(id, 0), 3);
    EXPECT_EQ(Rangs(id, 1), 0);
}

TEST_F(AssistantActivite, RefusedSaveWritesNothingAndKeepsTheWizardOpen)
{
    AsatMessages6060 recap;
    RegisterMessageReceiver(&recap);
    TFrmAssistantActivite f;
    f.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
    ASSERT_NO_FATAL_FAILURE(Remplit(f));
    // The pupils' rows cannot be written: the activity written before them
    // must go too.
    Exec(QStringLiteral("DROP TABLE ACTIVITE_ELEVE"));
    // Yes answers the question about sending, Ok closes the error that follows when the save
    // fails.
    ScriptedMessageResponder reponses({MessageAnswer::Yes, MessageAnswer::Ok});
    f.Pages->Finish();
    ASSERT_EQ(reponses.Shown().size(), 2);
    EXPECT_EQ(reponses.Shown()[1].kind, MessageKind::Error);
    EXPECT_TRUE(reponses.Shown()[1].text.startsWith(
        QStringLiteral("L'activité n'a pas été enregistrée, rien n'a été modifié :")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ACTIVITE")).toInt(), 0);
    EXPECT_EQ(recap.Recus, 0);
    // The wizard gives no id for an activity that did not stay, which keeps a caller from looking
    // for it.
    EXPECT_EQ(f.ActiviteId(), 0);
    // The request is still complete and unsaved, so closing remains refused and the typed text is
    // kept; the user can try again or cancel.
    EXPECT_FALSE(f.PeutFermer());
    EXPECT_EQ(f.edtNom->text(), QStringLiteral("Musée des sciences"));
    // The collection in memory must agree with the table. An activity left there would look stored
    // to whoever reads the school's list.
    EXPECT_EQ(ecole->GetAllActivite()->Count(), 0);
}

TEST_F(AssistantActivite, IncompleteRequestIsSavedWithoutTheQuestionInCreation)
{
    TFrmAssistantActivite f;
    f.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
    // No pupil is ticked, which is the one gap in an otherwise filled request.
    ASSERT_NO_FATAL_FAILURE(Remplit(f, 0));
    ASSERT_TRUE(f.Incomplet());
    EXPECT_TRUE(f.LignesManquantes().contains(QStringLiteral("- Aucun élève n'a été choisi pour cette activité")));
    EXPECT_TRUE(!f.pnlIncomplet->isHidden());
    // A responder without answers: its empty list afterwards proves that finishing asked nothing.
    ScriptedMessageResponder aucune;
    f.Pages->Finish();
    EXPECT_TRUE(aucune.Shown().isEmpty());
    TAllActivite relue(kYear);
    const TActivite *a = relue.FindById(f.ActiviteId());
    ASSERT_NE(a, nullptr);
    // The incomplete request is kept, but not submitted.
    EXPECT_EQ(a->GetEtat(), TEtatActivite::EnCreation);
}

TEST_F(AssistantActivite, ATeacherAndAUserCannotBothOrganise)
{
    // This outing gives the wizard something to list. The empty activity box at the end then shows
    // that Initialise stopped before filling it, and not that there was nothing to offer.
    Ajoute(QStringLiteral("Zoo"), Day(2024, 11, 5), 9, 12, QStringLiteral("X"), organisateur);
    TQuioUser utilisateur;
    utilisateur.USER_CODE = QStringLiteral("ADMIN");
    TFrmAssistantActivite f;
    ScriptedMessageResponder non({MessageAnswer::No});
    f.Initialise(ecole.get(), nullptr, organisateur, false, &utilisateur, false);
    ASSERT_EQ(non.Shown().size(), 1);
    EXPECT_EQ(non.Shown()[0].text,
              QStringLiteral("Un professeur et un utilisateur ne peuvent pas être simultanément organisateur."));
    EXPECT_EQ(f.cmbActivite->count(), 0);
}

TEST_F(AssistantActivite, PlacePageRefusesAnEmptyOrTakenName)
{
    // Submitted, so it is not proposed for modification: the wizard goes to a new outing with an
    // empty name, while the name "Zoo" is taken.
    Ajoute(QStringLiteral("Zoo"), Day(2024, 11, 5), 9, 12, QStringLiteral("X"), organisateur, {}, {}, true);
    TFrmAssistantActivite f;
    f.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
    ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageLieu"));
    // An empty name is refused by a flash alone. The taken name below brings a message.
    EXPECT_FALSE(f.Pages->Next());
    EXPECT_EQ(flashes, QStringList{QStringLiteral("edtNom")});
    f.edtNom->setText(QStringLiteral("Zoo"));
    {
        ScriptedMessageResponder ok({MessageAnswer::Ok});
        EXPECT_FALSE(f.Pages->Next());
        ASSERT_EQ(ok.Shown().size(), 1);
        EXPECT_EQ(ok.Shown()[0].text, QStringLiteral("Le nom de l'activitée existe déja !"));
    }
    // Going back is never refused there.
    EXPECT_TRUE(f.Pages->Back());
}

TEST_F(AssistantActivite, DatesPageRefusesAnHourOutOfRangeBothWays)
{
    TFrmAssistantActivite f;
    f.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
    ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageLieu"));
    f.edtNom->setText(QStringLiteral("Piscine"));
    ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageDatesEtHeures"));
    // The letter is dropped, which leaves 8 for the page to pad.
    QTest::keyClicks(f.edtHeureDepart, QStringLiteral("h8"));
    // One past the last hour: 24 is refused, where 23 is accepted below.
    f.edtHeureRetour->setText(QStringLiteral("24"));
    // Unlike the place page, this one checks its hours when going back too.
    EXPECT_FALSE(f.Pages->Back());
    EXPECT_FALSE(f.Pages->Next());
    // One flash for Back and one for Next, both on the return hour, the only box out of range.
    EXPECT_EQ(flashes, (QStringList{QStringLiteral("edtHeureRetour"), QStringLiteral("edtHeureRetour")}));
    // The boxes are padded even though the page refused to be left.
    EXPECT_EQ(f.edtHeureDepart->text(), QStringLiteral("08"));
    EXPECT_EQ(f.edtMinuteRetour->text(), QStringLiteral("00"));
    f.edtHeureRetour->setText(QStringLiteral("23"));
    EXPECT_TRUE(f.Pages->Next());
}

TEST_F(AssistantActivite, SupervisorBoxesFollowTheParticipants)
{
    TFrmAssistantActivite f;
    f.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
    const int eleves = Eleves(f.tvParticipants).size();
    // The case of 26 is the one that crosses the step to a second supervisor; with fewer pupils it
    // would test nothing.
    ASSERT_GE(eleves, 26) << "the fixture's secondary pupils";
    struct Cas
    {
        int coches;
        bool note;
    };
    // Only the first supervisor box is shown at this point. It is enough for 25 pupils and no
    // longer for 26, and ControleEncadrement and the norms panel must agree on that.
    for (Cas c : {Cas{0, false}, Cas{25, false}, Cas{26, true}}) {
        f.CocheEleve(f.tvParticipants, 0, false);
        Coche(f.tvParticipants, c.coches);
        EXPECT_EQ(!f.ControleEncadrement(), c.note) << c.coches;
        EXPECT_EQ(!f.pnlNormes->isHidden(), c.note) << c.coches;
    }
    // Showing a second box satisfies the norm for 26 pupils. The check counts visible boxes, since
    // no name has been typed in it.
    f.btnAjouterEncadrant->click();
    EXPECT_TRUE(!f.cmbEncadrant[1]->isHidden());
    EXPECT_TRUE(f.ControleEncadrement());
    EXPECT_FALSE(!f.pnlNormes->isHidden());
}

TEST_F(AssistantActivite, SupervisorsPageRefusesAnEmptyBoxBothWays)
{
    TFrmAssistantActivite f;
    f.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
    // Jumps straight to the page, without filling the earlier ones, because the checks here
    // concern this page alone.
    f.Pages->ShowPage(QStringLiteral("wmPageCoursEtPersonnesConcernes"), true);
    f.btnAjouterEncadrant->click();
    // Only the second box gets a name, so the first is the one left empty.
    f.cmbEncadrant[1]->setEditText(QStringLiteral("MARTIN Luc"));
    {
        ScriptedMessageResponder aucune;
        // Going back is refused with a flash and no message; going forward adds the message.
        EXPECT_FALSE(f.Pages->Back());
        EXPECT_TRUE(aucune.Shown().isEmpty());
    }
    {
        ScriptedMessageResponder ok({MessageAnswer::Ok});
        EXPECT_FALSE(f.Pages->Next());
        ASSERT_EQ(ok.Shown().size(), 1);
        EXPECT_EQ(ok.Shown()[0].text, QStringLiteral("Veuillez compléter la personne encadrante manquante"));
    }
    // Object names count from 1: cmbEncadrant1 is cmbEncadrant[0], the empty box, and not the one
    // filled above.
    EXPECT_EQ(flashes, (QStringList{QStringLiteral("cmbEncadrant1"), QStringLiteral("cmbEncadrant1")}));
    // The organiser shown for a new activity is the organising teacher.
    EXPECT_FALSE(f.cmbOrganisateur->currentText().isEmpty());
    // The organiser is shown but cannot be changed, because the panel around the box is disabled.
    EXPECT_FALSE(f.cmbOrganisateur->parentWidget()->isEnabled());
}

TEST_F(AssistantActivite, SupervisorConflictsAtTheBoundary)
{
    // The stored name has spaces around it and the one typed later has none, so the comparison
    // must ignore them. Another teacher organises it, so the wizard does not propose it to this
    // one.
    Ajoute(QStringLiteral("Théâtre"), Day(2024, 10, 10), 9, 12, QStringLiteral("  MARTIN Luc "),
           school.teacherIds.value(2), {}, {}, true);
    struct Cas
    {
        const char *heure;
        bool refus;
    };
    // The stored outing ends at 12. One from 11 to 15 overlaps it by an hour and is refused; one
    // from 12 to 15 only touches it and passes.
    for (Cas c : {Cas{"11", true}, Cas{"12", false}}) {
        TFrmAssistantActivite f;
        f.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
        // Both branches of the conditional must have the same type, hence the explicit lists.
        // Without a refusal there is no message to answer.
        ScriptedMessageResponder ok(c.refus ? std::initializer_list<MessageAnswer>{MessageAnswer::Ok}
                                            : std::initializer_list<MessageAnswer>{});
        const QString nom = QStringLiteral("Sortie %1").arg(QLatin1String(c.heure));
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageLieu"));
        f.edtNom->setText(nom);
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageDatesEtHeures"));
        f.dtpDepart->setDate(QDate(2024, 10, 10));
        f.edtHeureDepart->setText(QLatin1String(c.heure));
        f.edtHeureRetour->setText(QStringLiteral("15"));
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageDescriptionEtInteret"));
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageElevesActivite"));
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageElevesEtude"));
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageCoursEtPersonnesConcernes"));
        f.cmbEncadrant[0]->setEditText(QStringLiteral("MARTIN Luc"));
        EXPECT_EQ(f.Pages->Next(), !c.refus) << c.heure;
        if (c.refus) {
            ASSERT_EQ(ok.Shown().size(), 1);
            EXPECT_TRUE(ok.Shown()[0].text.startsWith(
                QStringLiteral("M./Mme MARTIN Luc est déjà une personne intervenante pour l'activité :\nThéâtre\n"
                               "organisée le ")))
                << ok.Shown()[0].text.toStdString();
        }
    }
}

TEST_F(AssistantActivite, PupilBusyElsewhereKeepsTheParticipantsPage)
{
    // This wizard only serves to read a pupil's id from the tree. The one under test is opened
    // after the outing that occupies this pupil has been stored.
    TFrmAssistantActivite sonde;
    sonde.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
    const int occupe = Id(Eleves(sonde.tvParticipants).first());
    Ajoute(QStringLiteral("Théâtre"), Day(2024, 10, 10), 9, 12, QStringLiteral("X"), school.teacherIds.value(2),
           {occupe}, {}, true);
    TFrmAssistantActivite f;
    f.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
    ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageLieu"));
    f.edtNom->setText(QStringLiteral("Cinéma"));
    ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageDatesEtHeures"));
    f.dtpDepart->setDate(QDate(2024, 10, 10));
    // From 10 to 11 lies wholly inside the stored 9 to 12, so the overlap has to be found even
    // though neither end coincides.
    f.edtHeureDepart->setText(QStringLiteral("10"));
    f.edtHeureRetour->setText(QStringLiteral("11"));
    ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageDescriptionEtInteret"));
    ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageElevesActivite"));
    f.CocheEleve(f.tvParticipants, occupe, true);
    ScriptedMessageResponder ok({MessageAnswer::Ok});
    EXPECT_FALSE(f.Pages->Next());
    ASSERT_EQ(ok.Shown().size(), 1);
    EXPECT_TRUE(ok.Shown()[0].text.startsWith(QStringLiteral(
        "Certaines classes ou certains élèves sont déjà inscrits dans les activités suivantes :\n\n- Théâtre (")));
    // Going back is not checked.
    EXPECT_TRUE(f.Pages->Back());
}

TEST_F(AssistantActivite, CancelAfterTheParticipantsPageWritesNothingFinishWritesTheStudyChange)
{
    TFrmAssistantActivite sonde;
    sonde.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
    const QList<QTreeWidgetItem *> eleves = Eleves(sonde.tvParticipants);
    ASSERT_GE(eleves.size(), 3);
    // p already takes part; e1 and e2 are in study. Later e1 is moved to the participants, while
    // e2 must stay where it is.
    const int p = Id(eleves[0]), e1 = Id(eleves[1]), e2 = Id(eleves[2]);
    const int id = Ajoute(QStringLiteral("Zoo"), Day(2024, 11, 5), 9, 12, QStringLiteral("MARTIN Luc"), organisateur,
                          {p}, {e1, e2});

    // Both rounds work on the same stored activity. The cancelled one comes first, and the second
    // starts from the rows it must have left untouched.
    for (bool terminer : {false, true}) {
        TFrmAssistantActivite f;
        f.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
        // His only modifiable activity is chosen.
        ASSERT_EQ(f.cmbActivite->currentText(), QStringLiteral("Zoo"));
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageLieu"));
        EXPECT_EQ(f.edtNom->text(), QStringLiteral("Zoo"));
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageDatesEtHeures"));
        EXPECT_EQ(f.edtHeureDepart->text(), QStringLiteral("09"));
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageDescriptionEtInteret"));
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageElevesActivite"));
        EXPECT_EQ(f.ElevesCoches(f.tvParticipants), QList<int>{p});
        // Ticking e1 as a participant must take it out of study: the study tree then shows e2
        // alone as ticked.
        f.CocheEleve(f.tvParticipants, e1, true);
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageElevesEtude"));
        EXPECT_EQ(f.ElevesCoches(f.tvEtude), QList<int>{e2});
        if (!terminer) {
            f.Pages->Cancel();
            // Still one participant and two in study, as stored, although the wizard has already
            // shown the change on its pages.
            EXPECT_EQ(Rangs(id, 0), 1);
            EXPECT_EQ(Rangs(id, 1), 2);
            // The school's list in memory must also still have e1 in study, or a later save from
            // elsewhere could carry the cancelled change.
            EXPECT_NE(ecole->GetAllActiviteEleve()->Find(e1, id, true), nullptr);
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageCoursEtPersonnesConcernes"));
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageInfosSupplementaires"));
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageDeFin"));
        ScriptedMessageResponder non({MessageAnswer::No});
        f.Pages->Finish();
        EXPECT_EQ(f.ActiviteId(), id);
        // Two participants, p and e1, and one pupil left in study.
        EXPECT_EQ(Rangs(id, 0), 2);
        EXPECT_EQ(Rangs(id, 1), 1);
        // The count alone would accept the wrong pupil, so the remaining row is checked by its id.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT ELEVE_ID FROM ACTIVITE_ELEVE WHERE ACTIVITE_ID = %1 AND FLG_ETUDE = 1")
                             .arg(id))
                      .toInt(),
                  e2);
    }
}

TEST_F(AssistantActivite, SeveralDaysKeepsItsReturnDateAndReopensSo)
{
    // Declared outside the block so that the id survives the first wizard, which is destroyed
    // before the activity is opened again.
    int id = 0;
    {
        TFrmAssistantActivite f;
        f.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
        // The window is really shown here, because the test checks whether close() hides it.
        f.show();
        ASSERT_NO_FATAL_FAILURE(Remplit(f));
        // Returns from the end page to the dates, then goes forward again page by page, so the end
        // page has to take the new date into account.
        f.Pages->ShowPage(QStringLiteral("wmPageDatesEtHeures"));
        f.rbPlusieursJours->setChecked(true);
        EXPECT_TRUE(f.dtpRetour->isEnabled());
        // Choosing several days opens the return date on the departure day; the user moves it from
        // there.
        EXPECT_EQ(f.dtpRetour->date(), QDate(2024, 10, 10));
        f.dtpRetour->setDate(QDate(2024, 10, 12));
        for (const char *page : {"wmPageDescriptionEtInteret", "wmPageElevesActivite", "wmPageElevesEtude",
                                 "wmPageCoursEtPersonnesConcernes", "wmPageInfosSupplementaires", "wmPageDeFin"})
            ASSERT_NO_FATAL_FAILURE(Suivant(f, page));
        ASSERT_FALSE(f.Incomplet());
        // The complete request waits for "Terminer" or "Annuler".
        EXPECT_FALSE(f.close());
        EXPECT_TRUE(f.isVisible());
        // No saves the request without sending it. It stays EnCreation, and so can be proposed
        // again to the wizard opened below.
        ScriptedMessageResponder non({MessageAnswer::No});
        f.Pages->Finish();
        EXPECT_FALSE(f.isVisible());
        id = f.ActiviteId();
    }
    TAllActivite relue(kYear);
    ASSERT_NE(relue.FindById(id), nullptr);
    EXPECT_EQ(relue.FindById(id)->DATE_RETOUR, Day(2024, 10, 12));
    EXPECT_EQ(relue.FindById(id)->GetEtat(), TEtatActivite::EnCreation);

    TFrmAssistantActivite f;
    f.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
    // Nothing is chosen by hand: the first page proposes this activity, the only one the teacher
    // can modify.
    ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageLieu"));
    EXPECT_TRUE(f.rbPlusieursJours->isChecked());
    EXPECT_TRUE(f.dtpRetour->isEnabled());
    EXPECT_EQ(f.dtpRetour->date(), QDate(2024, 10, 12));
    // The three pupils ticked by Remplit come back with the activity.
    EXPECT_EQ(f.ElevesCoches(f.tvParticipants).size(), 3);
}

TEST_F(AssistantActivite, OrganiserModifyingARefusedOneMakesItInCreationTheHeadInProcess)
{
    struct Cas
    {
        bool validation;
        TEtatActivite attendu;
    };
    for (Cas c : {Cas{false, TEtatActivite::EnCreation}, Cas{true, TEtatActivite::EnTraitement}}) {
        // The flag counts as 0 or 1, giving "Refusée 0" on 5 November and "Refusée 1" on 6
        // November. The rounds share supervisor and hours, so the different names and days keep
        // the second from clashing with the first.
        const int id = Ajoute(QStringLiteral("Refusée %1").arg(c.validation), Day(2024, 11, 5 + c.validation), 9, 12,
                              QStringLiteral("MARTIN Luc"), organisateur, {}, {}, true);
        TActivite *a = ecole->GetAllActivite()->FindById(id);
        a->Refuse();
        ecole->GetAllActivite()->Add(a);
        ecole->GetAllActivite()->Save();
        TFrmAssistantActivite f;
        f.Initialise(ecole.get(), a, organisateur, false, nullptr, c.validation);
        EXPECT_FALSE(f.rbNouvelle->isEnabled());
        // Starts the walk on the welcome page, whichever page Initialise opened on.
        f.Pages->ShowPage(QStringLiteral("wmAccueil"));
        for (const char *page : {"wmPageLieu", "wmPageDatesEtHeures", "wmPageDescriptionEtInteret",
                                 "wmPageElevesActivite", "wmPageElevesEtude", "wmPageCoursEtPersonnesConcernes",
                                 "wmPageInfosSupplementaires", "wmPageDeFin"})
            ASSERT_NO_FATAL_FAILURE(Suivant(f, page));
        // Incomplete (no pupil): no question either way.
        ScriptedMessageResponder aucune;
        f.Pages->Finish();
        TAllActivite relue(kYear);
        ASSERT_NE(relue.FindById(id), nullptr);
        // The same refused and incomplete activity ends in a different state depending only on the
        // validation flag given to Initialise.
        EXPECT_EQ(relue.FindById(id)->GetEtat(), c.attendu) << c.validation;
    }
}

// A user organises: his own outings only, his name as organiser, the
// code written and no teacher; his name in another organiser's conflict.
TEST_F(AssistantActivite, AUserOrganisesHisOwnOutings)
{
    // The user exists as a row as well as an object. The teacher's wizard below receives no user,
    // so it can only get this name from the stored code.
    Exec(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM) VALUES ('SECR', 'Lambert', 'Anne')"));
    TQuioUser secretaire;
    secretaire.USER_CODE = QStringLiteral("SECR");
    secretaire.NOM = QStringLiteral("Lambert");
    secretaire.PRENOM = QStringLiteral("Anne");
    // Stored without a teacher; the user's code is added just below and then saved, which makes
    // the outing hers.
    const int sienne = Ajoute(QStringLiteral("Bibliothèque"), Day(2024, 10, 10), 9, 12, QStringLiteral("MARTIN Luc"), 0);
    {
        TActivite *a = ecole->GetAllActivite()->FindById(sienne);
        a->ORGANISATEUR_CODE = QStringLiteral("SECR");
        ecole->GetAllActivite()->Add(a);
        ecole->GetAllActivite()->Save();
    }
    Ajoute(QStringLiteral("Du professeur"), Day(2024, 11, 5), 9, 12, QStringLiteral("X"), organisateur);
    // Neither a teacher nor a user. Its teacher id is 0, like the one given to the user's wizard,
    // so a list chosen by teacher id alone would wrongly include it.
    Ajoute(QStringLiteral("Sans organisateur"), Day(2024, 11, 6), 9, 12, QStringLiteral("X"), 0);

    {
        TFrmAssistantActivite f;
        f.Initialise(ecole.get(), nullptr, 0, false, &secretaire, false);
        // One of the three stored outings: the teacher's and the one without an organiser are left
        // out.
        ASSERT_EQ(f.cmbActivite->count(), 1);
        EXPECT_EQ(f.cmbActivite->currentText(), QStringLiteral("Bibliothèque"));
        ASSERT_EQ(f.cmbOrganisateur->count(), 1);
        EXPECT_EQ(f.cmbOrganisateur->itemText(0), QStringLiteral("Lambert Anne"));
        for (const char *page : {"wmPageLieu", "wmPageDatesEtHeures", "wmPageDescriptionEtInteret",
                                 "wmPageElevesActivite", "wmPageElevesEtude", "wmPageCoursEtPersonnesConcernes"})
            ASSERT_NO_FATAL_FAILURE(Suivant(f, page));
        EXPECT_EQ(f.edtNom->text(), QStringLiteral("Bibliothèque"));
        EXPECT_EQ(f.cmbOrganisateur->currentText(), QStringLiteral("Lambert Anne"));
    }

    // A teacher's outing at the same hours with the same supervisor names
    // the user who organises the other one.
    {
        TFrmAssistantActivite f;
        f.Initialise(ecole.get(), nullptr, organisateur, true, nullptr, false);
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageLieu"));
        f.edtNom->setText(QStringLiteral("Cinéma"));
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageDatesEtHeures"));
        f.dtpDepart->setDate(QDate(2024, 10, 10));
        // 10 to 11 falls within the stored 9 to 12 on the same day, and the supervisor typed below
        // is the same.
        f.edtHeureDepart->setText(QStringLiteral("10"));
        f.edtHeureRetour->setText(QStringLiteral("11"));
        for (const char *page : {"wmPageDescriptionEtInteret", "wmPageElevesActivite", "wmPageElevesEtude",
                                 "wmPageCoursEtPersonnesConcernes"})
            ASSERT_NO_FATAL_FAILURE(Suivant(f, page));
        f.cmbEncadrant[0]->setEditText(QStringLiteral("MARTIN Luc"));
        ScriptedMessageResponder ok({MessageAnswer::Ok});
        EXPECT_FALSE(f.Pages->Next());
        ASSERT_EQ(ok.Shown().size(), 1);
        EXPECT_TRUE(ok.Shown()[0].text.endsWith(QStringLiteral(" par : M./Mme Lambert Anne")))
            << ok.Shown()[0].text.toStdString();
    }

    // His new outing is written with his code and no teacher, and can be
    // submitted.
    TFrmAssistantActivite f;
    f.Initialise(ecole.get(), nullptr, 0, true, &secretaire, false);
    // Starts at 13, because the stored outing holds the same supervisor from 9 to 12 that day.
    // With the default 9 the supervisors page would refuse.
    ASSERT_NO_FATAL_FAILURE(Remplit(f, 3, QStringLiteral("13")));
    EXPECT_FALSE(f.Incomplet()) << f.LignesManquantes().join('\n').toStdString();
    // The request names him as its organiser.
    QStringList textes;
    // Gathers the texts only, since the size and weight of the line do not matter for this check.
    for (const TLigneResume &l : f.Resume())
        textes << l.Texte;
    EXPECT_TRUE(textes.contains(QStringLiteral("Organisé par : Lambert Anne"))) << textes.join('|').toStdString();
    ScriptedMessageResponder oui({MessageAnswer::Yes});
    f.Pages->Finish();
    ASSERT_EQ(oui.Shown().size(), 1);
    TAllActivite relue(kYear);
    const TActivite *a = relue.FindById(f.ActiviteId());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ORGANISATEUR_CODE, QStringLiteral("SECR"));
    // The code replaces the teacher: an outing has one or the other as organiser.
    EXPECT_EQ(a->ORGANISATEUR_ID, 0);
    EXPECT_EQ(a->GetEtat(), TEtatActivite::EnTraitement);
}

// In validation mode a billed outing's amounts can no longer change; the
// organiser, or the head before billing, still types them.
TEST_F(AssistantActivite, ABilledOutingsAmountsAreReadOnlyForTheHead)
{
    struct Cas
    {
        bool validation;
        int frais;
        bool figes;
    };
    // The amounts are fixed only when both conditions hold, validation mode and a fee. The other
    // two cases remove one condition each.
    const Cas cas[] = {{true, 55, true}, {true, 0, false}, {false, 55, false}};
    int jour = 4;
    for (const Cas &c : cas) {
        SCOPED_TRACE(testing::Message() << "validation " << c.validation << ", fee " << c.frais);
        // The days run from 5 to 7 November. The rounds share supervisor and hours, so the day,
        // which also goes into the name, keeps them from clashing.
        ++jour;
        const int id = Ajoute(QStringLiteral("Sortie %1").arg(jour), Day(2024, 11, jour), 9, 12,
                              QStringLiteral("MARTIN Luc"), organisateur);
        TActivite *a = ecole->GetAllActivite()->FindById(id);
        a->COUT_SANS_AMICALE = Currency::FromDouble(12.5);
        // A fee id other than 0 is what makes the outing billed; 0 stands for not yet billed.
        a->FRAIS_ID = c.frais;
        ecole->GetAllActivite()->Add(a);
        ecole->GetAllActivite()->Save();

        TFrmAssistantActivite f;
        f.Initialise(ecole.get(), a, organisateur, false, nullptr, c.validation);
        for (const char *page : {"wmPageLieu", "wmPageDatesEtHeures", "wmPageDescriptionEtInteret",
                                 "wmPageElevesActivite", "wmPageElevesEtude", "wmPageCoursEtPersonnesConcernes",
                                 "wmPageInfosSupplementaires"})
            ASSERT_NO_FATAL_FAILURE(Suivant(f, page));
        ASSERT_EQ(f.edtCout->text(), QStringLiteral("12,5"));
        for (QLineEdit *e : {f.edtCout, f.edtContribution})
            EXPECT_EQ(e->isReadOnly(), c.figes) << e->objectName().toStdString();
        // The final cost is worked out from the two other boxes, so it is read-only in all three
        // cases. Only its colour changes with theirs.
        EXPECT_TRUE(f.edtCoutFinal->isReadOnly());
        EXPECT_EQ(ControlColour(f.edtCout) == ButtonFaceColour(), c.figes);
        EXPECT_EQ(ControlColour(f.edtCoutFinal) == ButtonFaceColour(), c.figes);
        f.edtCout->setFocus();
        // The selection makes the typed text replace the old amount: an open box ends with 20, a
        // fixed one keeps 12,5. This tests the typing itself and not just the property.
        f.edtCout->selectAll();
        QTest::keyClicks(f.edtCout, QStringLiteral("20"));
        EXPECT_EQ(f.edtCout->text(), c.figes ? QStringLiteral("12,5") : QStringLiteral("20"));
    }
}


TEST_F(AssistantActivite, StudyTreeGoesToTheClassLastTouchedAmongTheParticipants)
{
    // The classes of the participants tree, with their pupils' ids.
    TFrmAssistantActivite sonde;
    // Read for its classes only. The cases point at classes and pupils by position, so the test
    // first makes sure that two classes with two pupils each exist.
    sonde.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
    ASSERT_GE(sonde.tvParticipants->topLevelItemCount(), 2);
    auto eleves = [&sonde](int classe) {
        QList<QTreeWidgetItem *> l;
        QTreeWidgetItem *c = sonde.tvParticipants->topLevelItem(classe);
        for (int j = 0; j < c->childCount(); ++j)
            l << c->child(j);
        return l;
    };
    ASSERT_GE(eleves(0).size(), 2);
    ASSERT_GE(eleves(1).size(), 2);
    struct Cas
    {
        const char *nom;
        // Ticks (class, pupil's position; -1 the whole class) in this order,
        // then unticks.
        QList<std::pair<int, int>> coches, decoches;
        int classeAttendue; // -1: the study tree is left as built
    };
    // In the third case class 1 was touched last but has no participant left. The wizard does not
    // fall back on class 0, which still has one, and leaves the tree as built. In the fourth, the
    // whole class goes and nobody of it remains for study.
    const Cas cas[] = {
        {"one pupil", {{0, 0}}, {}, 0},
        {"the last class touched wins", {{0, 0}, {1, 1}}, {}, 1},
        {"the last class touched has no participant left", {{0, 0}, {1, 0}}, {{1, 0}}, -1},
        {"the whole class participates", {{1, -1}}, {}, -1},
    };
    for (const Cas &c : cas) {
        TFrmAssistantActivite f;
        f.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
        f.show();
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageLieu"));
        f.edtNom->setText(QStringLiteral("Parc"));
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageDatesEtHeures"));
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageDescriptionEtInteret"));
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageElevesActivite"));
        // Each tick goes through the tree item by item, so the wizard sees the changes in the
        // order of the case. That order decides which class was touched last.
        auto coche = [&f](std::pair<int, int> quoi, Qt::CheckState etat) {
            QTreeWidgetItem *classe = f.tvParticipants->topLevelItem(quoi.first);
            for (int j = 0; j < classe->childCount(); ++j)
                if (quoi.second < 0 || quoi.second == j)
                    classe->child(j)->setCheckState(0, etat);
        };
        for (auto quoi : c.coches)
            coche(quoi, Qt::Checked);
        for (auto quoi : c.decoches)
            coche(quoi, Qt::Unchecked);
        // Classes are compared by their label, because the study tree is another widget with rows
        // of its own.
        const QString libelle =
            c.classeAttendue >= 0 ? f.tvParticipants->topLevelItem(c.classeAttendue)->text(0) : QString();
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageElevesEtude"));
        QTreeWidgetItem *courant = f.tvEtude->currentItem();
        if (c.classeAttendue < 0) {
            // As built: on its first row, a class, nothing expanded for it.
            ASSERT_NE(courant, nullptr) << c.nom;
            EXPECT_EQ(courant->parent(), nullptr) << c.nom;
            continue;
        }
        ASSERT_NE(courant, nullptr) << c.nom;
        ASSERT_NE(courant->parent(), nullptr) << c.nom;
        EXPECT_EQ(courant->parent()->text(0), libelle) << c.nom;
        EXPECT_TRUE(courant->parent()->isExpanded()) << c.nom;
        // The current row is the last pupil of the class, not the first.
        EXPECT_EQ(courant, courant->parent()->child(courant->parent()->childCount() - 1)) << c.nom;
        EXPECT_EQ(f.focusWidget(), f.tvEtude) << c.nom;
        // The participants are not offered for study.
        for (QTreeWidgetItem *p : Eleves(f.tvParticipants))
            if (p->checkState(0) == Qt::Checked)
                for (QTreeWidgetItem *e : Eleves(f.tvEtude))
                    EXPECT_NE(Id(e), Id(p)) << c.nom;
    }
}

TEST_F(AssistantActivite, InsideTheSchoolFillsAnEmptyAddressFromTheSchoolsSettings)
{
    GlobalParams.ADRS_ECOLE = QStringLiteral("Rue de l'Église");
    GlobalParams.CP_ECOLE = QStringLiteral("5000");
    GlobalParams.LOCA_ECOLE = QStringLiteral("Namur");
    GlobalParams.TEL_ECOLE = QStringLiteral("081 00 00 00");
    // The school's number is not among the global fields above but a numbered parameter, set
    // through its own call. It must come out after the street: "Rue de l'Église, 12".
    ASSERT_TRUE(SetParamValeur(NumeroParam(QLatin1String("NUM_ECOLE")), QStringLiteral("12")));
    struct Cas
    {
        const char *nom;
        QString rue, localite;
        QString rueAttendue, cpAttendu, localiteAttendue, telAttendu;
    };
    // The address is filled as a whole or not at all. A street or a locality typed by the user is
    // enough to leave the other boxes empty, so his address is not mixed with the school's.
    const Cas cas[] = {
        {"empty address", {}, {}, "Rue de l'Église, 12", "5000", "Namur", "081 00 00 00"},
        {"a street typed", "Rue Haute", {}, "Rue Haute", "", "", ""},
        {"a locality typed", {}, "Liège", "", "", "Liège", ""},
    };
    for (const Cas &c : cas) {
        TFrmAssistantActivite f;
        f.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageLieu"));
        f.edtNom->setText(QStringLiteral("Fancy-fair"));
        f.edtRue->setText(c.rue);
        f.edtLocalite->setText(c.localite);
        ASSERT_NO_FATAL_FAILURE(Suivant(f, "wmPageDatesEtHeures"));
        f.dtpDepart->setDate(QDate(2024, 10, 10));
        // Several days are chosen first, until the 12th, so that choosing the school has something
        // to undo: the return date must come back to the 10th and be closed.
        f.rbPlusieursJours->setChecked(true);
        f.dtpRetour->setDate(QDate(2024, 10, 12));
        f.rbEcole->setChecked(true);
        EXPECT_EQ(f.edtRue->text(), c.rueAttendue) << c.nom;
        EXPECT_EQ(f.edtCodePostal->text(), c.cpAttendu) << c.nom;
        EXPECT_EQ(f.edtLocalite->text(), c.localiteAttendue) << c.nom;
        EXPECT_EQ(f.edtTelephone->text(), c.telAttendu) << c.nom;
        // One day at school, leaving from it and coming back to it.
        EXPECT_FALSE(f.dtpRetour->isEnabled()) << c.nom;
        EXPECT_EQ(f.dtpRetour->date(), QDate(2024, 10, 10)) << c.nom;
        EXPECT_TRUE(f.rbDepartEcole->isChecked()) << c.nom;
        EXPECT_TRUE(f.rbRetourEcole->isChecked()) << c.nom;
        EXPECT_EQ(f.edtLieuDepart->text(), QStringLiteral("L'école")) << c.nom;
        EXPECT_EQ(f.edtLieuRetour->text(), QStringLiteral("L'école")) << c.nom;
    }
}

TEST_F(AssistantActivite, ASupervisorTakenInAnotherBoxIsEmptiedWhenItsBoxIsLeft)
{
    struct Cas
    {
        const char *nom;
        int boite;     // the box left, 0 to 4
        QString tape;  // typed in it
        QString attendu; // the warning, empty for none
    };
    // The two warnings differ by the final full stop alone. Which one appears depends on the box
    // already holding the name: with the stop for boxes 1 and 2, without it for box 3.
    const QString avecPoint = QStringLiteral("Cette personne est déjà sélectionnée comme encadrante.");
    const QString sansPoint = QStringLiteral("Cette personne est déjà sélectionnée comme encadrante");
    // Boxes 1 to 3 hold MARTIN Luc, DURAND Ana, PETIT Noé.
    const Cas cas[] = {
        {"equal to box 1, spaces around", 3, "  MARTIN Luc ", avecPoint},
        {"equal to box 2", 4, "DURAND Ana", avecPoint},
        {"equal to box 3: no full stop", 3, "PETIT Noé", sansPoint},
        {"box 1 equal to box 3", 0, "PETIT Noé", sansPoint},
        {"the case is kept", 3, "martin luc", {}},
        {"another person", 4, "ROY Léa", {}},
        {"empty", 3, "   ", {}},
    };
    for (const Cas &c : cas) {
        TFrmAssistantActivite f;
        f.Initialise(ecole.get(), nullptr, organisateur, false, nullptr, false);
        f.Pages->ShowPage(QStringLiteral("wmPageCoursEtPersonnesConcernes"), true);
        // Only the first box is visible at the start; four clicks bring out the other four.
        for (int i = 0; i < 4; ++i)
            f.btnAjouterEncadrant->click();
        const QString noms[] = {QStringLiteral("MARTIN Luc"), QStringLiteral("DURAND Ana"),
                                QStringLiteral("PETIT Noé")};
        for (int i = 0; i < 3; ++i)
            f.cmbEncadrant[i]->setEditText(noms[i]);
        // May overwrite one of the three names: in the "box 1 equal to box 3" case MARTIN Luc
        // gives way to PETIT Noé, and box 1 is then the one emptied.
        f.cmbEncadrant[c.boite]->setEditText(c.tape);
        // The answer is ready in every case, even where no warning is expected; the list of shown
        // messages tells whether it was used.
        ScriptedMessageResponder reponses({MessageAnswer::Ok});
        // What leaving the box sends.
        Q_EMIT f.cmbEncadrant[c.boite]->lineEdit()->editingFinished();
        if (c.attendu.isEmpty()) {
            EXPECT_TRUE(reponses.Shown().isEmpty()) << c.nom;
            // Without a warning the text stays exactly as typed, spaces included.
            EXPECT_EQ(f.cmbEncadrant[c.boite]->currentText(), c.tape) << c.nom;
            continue;
        }
        ASSERT_EQ(reponses.Shown().size(), 1) << c.nom;
        EXPECT_EQ(reponses.Shown()[0].kind, MessageKind::Warning) << c.nom;
        EXPECT_EQ(reponses.Shown()[0].text, c.attendu) << c.nom;
        EXPECT_TRUE(f.cmbEncadrant[c.boite]->currentText().isEmpty()) << c.nom;
        // The other boxes keep their names.
        for (int i = 0; i < 3; ++i)
            if (i != c.boite)
                EXPECT_EQ(f.cmbEncadrant[i]->currentText(), noms[i]) << c.nom;
    }
}

} // namespace
