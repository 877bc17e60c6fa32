// Today's attendance taken on the pupils' photos: the click rule with the
// office and two teachers, the photos' states, the window docked from both
// "Prise de présence" buttons, its periods and its clock.
#include "absences/PresenceEleve.h"
#include "absences/tests/AbsencesFixture.h"
#include "absences/ui/Frm_PresenceEleve.h"
#include "core/Droits.h"
#include "model/school/Classe_Professeurs.h"
#include "shell/CadrePhoto.h"
#include "shell/Frm_Login.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "students/DemoPhotos.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTest>
#include <QToolBar>

namespace {

using M = MessageAnswer;

// The fixture stores these codes in the two teachers' CODE_LOGIN. Session signs in with them, and
// the tests expect to find them again in the USER_CODE of a recorded presence.
const QString kLoginA = QStringLiteral("prof.a");
const QString kLoginB = QStringLiteral("prof.b");

// What the table holds of one period.
struct LignePeriode
{
    // False means that Lit found no row. The other fields then keep their defaults, so type -1
    // stands for "unmarked", since the types the tests store are compared as 0 or above.
    bool existe = false;
    int type = -1;
    int profId = 0;
    // Type of the linked justification, 0 when the absence row has none.
    int modele = 0;
    // Read from the justification, not from the absence row, so it stays empty for a plain absence
    // or lateness.
    QString userCode;
};

// Common ground of both groups of tests: two teachers with known login codes, an office user
// "SECR" and a stopped clock. The constructor opens no session, so ecole is null until a test
// calls Session; the window tests use the school held by the main window instead.
class PresenceDb : public AbsencesDb
{
protected:
    PresenceDb()
    {
        profA = school.teacherIds.at(0);
        profB = school.teacherIds.at(1);
        for (const auto &[id, login] : {std::pair{profA, kLoginA}, std::pair{profB, kLoginB}}) {
            TQueryInternal q;
            q.SQL().Add(
                QStringLiteral("UPDATE PROFESSEUR SET CODE_LOGIN = :sLogin WHERE PROFESSEUR_ID = :iId"));
            q.ParamByName(QStringLiteral("sLogin")).SetAsString(login);
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
            q.ExecSQL();
        }
        // The office account that Session(0) signs in with. The rights value is 32767, the fifteen
        // low bits set, the same as OuvreBureau passes when it opens the main window.
        InsertUser(*DataModule1->DBItm,
                   {QStringLiteral("SECR"), QStringLiteral("-"), (1 << 15) - 1, QStringLiteral("1")});
        // A Tuesday, during the third period (10:20).
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 14, 10, 30, 0));
    }
    // CurrentUser is global and would outlive the fixture, so it goes back to a default user
    // before the next test.
    ~PresenceDb() override { CurrentUser = TUser{}; }

    // The office's session, or a teacher's (identifier above 0).
    void Session(int profId)
    {
        TLoginResult login;
        if (profId > 0) {
            login.Kind = TLoginKind::Professeur;
            // An identifier above 0 that isn't profA gets teacher B's login, so pass only 0, profA
            // or profB.
            login.Code = profId == profA ? kLoginA : kLoginB;
            login.ProfesseurId = profId;
        } else {
            login.Kind = TLoginKind::Utilisateur;
            login.Code = QStringLiteral("SECR");
        }
        StartSession(login);
        // The school is loaded anew and the previous one destroyed, so pupils must be fetched
        // again with Eleve after each Session. Marks inserted before this call are already in the
        // table when the year is loaded.
        ecole = LoadYear();
        ecole->CodeUtilisateur = login.Code;
    }

    // Takes an index into the fixture's pupils, not an identifier. Tests that loop over cases move
    // to another index each time, so that one case's row cannot influence the next.
    TEleve *Eleve(int index = 0) { return ecole->GetEleveById(school.studentIds.at(index)); }

    // Clicks as a user whose photo is up to date: the state is read again just before the click
    // and passed as the one displayed. The check for a change made elsewhere therefore finds
    // nothing to report, and the test sees the click rule alone.
    TResultatPresence Clic(TEleve *e, int profId, TBoutonPresence bouton, int periode = 3)
    {
        TClicPresence c;
        c.Ecole = ecole.get();
        c.Eleve = e;
        c.Jour = Clock::Today();
        c.Periode = periode;
        // A null teacher makes this the office's click, recorded under "SECR".
        c.Professeur = profId > 0 ? ecole->GetProfesseurs()->FindById(profId) : nullptr;
        c.CodeEnregistreur = c.Professeur ? c.Professeur->CODE_LOGIN : QStringLiteral("SECR");
        const TStatutPresence vu = StatutPresenceRelu(*e, c.Jour, periode);
        // An unmarked pupil is passed as an empty text, which is also what a photo without a state
        // shows.
        c.StatutAffiche = vu.Visible ? vu.Texte : QString();
        return ClicPresence(c, bouton);
    }

    // Reads the table directly rather than through the loaded register, so the assertions see what
    // was really stored. The left join keeps absences without a justification. The day is a
    // half-open range, from jour up to but excluding jour + 1, so a time part in DATE_ABS would
    // not hide the row.
    static LignePeriode Lit(int eleveId, TDateTime jour, int periode)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral(
            "SELECT A.TYPE_ABSENCE, A.PROF_ID, J.TYPE_JUSTIF_ID, J.USER_CODE FROM ABSENCES A LEFT JOIN "
            "JUSTIFICATIFS J ON J.JUSTIF_ID = A.JUSTIF_ID WHERE A.ELEVE_ID = :iEleve AND A.DATE_ABS >= "
            ":dJour "
            "AND A.DATE_ABS < :dLendemain AND A.HEURE = :iHeure"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("dLendemain")).SetAsDateTime(jour + 1);
        q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(periode);
        q.Open();
        LignePeriode l;
        if (q.Eof())
            return l;
        l.existe = true;
        l.type = q.Fields(0).AsInteger();
        l.profId = q.Fields(1).AsInteger();
        l.modele = q.Fields(2).AsInteger();
        l.userCode = q.Fields(3).AsString();
        return l;
    }

    // A period marked by another workstation: the office (profId 0) or a teacher.
    static void Marque(int eleveId, TDateTime jour, int periode, int type, int profId, int justification = 0)
    {
        // Plain SQL that goes round the loaded register: a register that has already read this day
        // doesn't learn of the row. The concurrency tests depend on this.
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID, "
                           "PROF_ID, CODE_USER) VALUES (:iEleve, :dJour, :iHeure, :iType, :iJustif, "
                           ":iProf, :sUser)"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(periode);
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(type);
        // No justification is stored as NULL, not as 0.
        if (justification)
            q.ParamByName(QStringLiteral("iJustif")).SetAsInteger(justification);
        else
            q.ParamByName(QStringLiteral("iJustif")).Clear();
        // The author is told by which column is filled: PROF_ID for a teacher, CODE_USER for the
        // office. Lit reads the NULL PROF_ID of an office mark as 0, which matches the profId 0
        // used throughout the tests.
        if (profId) {
            q.ParamByName(QStringLiteral("iProf")).SetAsInteger(profId);
            q.ParamByName(QStringLiteral("sUser")).Clear();
        } else {
            q.ParamByName(QStringLiteral("iProf")).Clear();
            q.ParamByName(QStringLiteral("sUser")).SetAsString(QStringLiteral("SECR"));
        }
        q.ExecSQL();
    }

    static void Execute(const QString &sql)
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        q.ExecSQL();
    }

    // Owns the year loaded by the last Session call; null before the first one.
    std::unique_ptr<TEcole> ecole;
    int profA = 0, profB = 0;
};

using PresenceClic = PresenceDb;

TEST_F(PresenceClic, ButtonsCycleThroughAbsentLateAndPresentForTheOfficeAndATeacher)
{
    struct Etape
    {
        TBoutonPresence bouton;
        int type; // -1: no row
        const char *statut;
        int modele;
    };
    // The steps run in order on one pupil, each starting from the state the previous one left. The
    // right button gives absent, then alternates with late; the left one turns an unmarked or
    // absent pupil into a present one and removes an existing presence. The fifth step therefore
    // expects no row at all.
    const Etape etapes[] = {
        {TBoutonPresence::Droit, kAbsent, "Absent", 0},
        {TBoutonPresence::Droit, kRetard, "Retard", 0},
        {TBoutonPresence::Droit, kAbsent, "Absent", 0},
        {TBoutonPresence::Gauche, kPresent, "Présent", kModelePresent},
        {TBoutonPresence::Gauche, -1, "", 0},
        {TBoutonPresence::Gauche, kPresent, "Présent", kModelePresent},
        {TBoutonPresence::Droit, kAbsent, "Absent", 0},
        {TBoutonPresence::Gauche, kPresent, "Présent", kModelePresent},
    };
    for (int profId : {0, profA}) {
        SCOPED_TRACE(profId ? "teacher" : "office");
        Session(profId);
        // The teacher starts on another pupil, because the office's run ends with a presence on
        // pupil 0 that belongs to the office.
        TEleve *e = Eleve(profId ? 1 : 0);
        int n = 0;
        for (const Etape &etape : etapes) {
            SCOPED_TRACE(QString::number(n++).toStdString());
            const TResultatPresence r = Clic(e, profId, etape.bouton);
            ASSERT_EQ(r.Issue, TIssuePresence::Enregistre);
            EXPECT_EQ(r.Statut.Visible ? r.Statut.Texte : QString(), QString::fromUtf8(etape.statut));
            const LignePeriode l = Lit(e->ELEVE_ID, Clock::Today(), 3);
            EXPECT_EQ(l.existe ? l.type : -1, etape.type);
            EXPECT_EQ(l.modele, etape.modele);
            if (l.existe)
                EXPECT_EQ(l.profId, profId);
            // The presence carries the recorder's login code, never his name.
            if (etape.modele)
                EXPECT_EQ(l.userCode, profId ? kLoginA : QStringLiteral("SECR"));
        }
        // The colours of the photo right after a click.
        EXPECT_EQ(StatutApresClic(kAbsent).Couleur, QColor(215, 0, 0));
        // Late has the same red as absent right after the click, but a darker one, (198, 0, 0),
        // when the state is read again from the register; see ThePhotoStatesTheShownPeriod.
        EXPECT_EQ(StatutApresClic(kRetard).Couleur, QColor(215, 0, 0));
        EXPECT_EQ(StatutApresClic(kPresent).Couleur, QColor(146, 177, 237));
    }
    // Sixteen clicks, eight for each user, must go through without a message.
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

TEST_F(PresenceClic, OwnershipDecidesWhoMayChangeAMark)
{
    // A first session is needed just to get teacher A's display name, which is part of the refusal
    // text. Each case then opens its own session.
    Session(0);
    const QString nomA = ecole->GetProfesseurs()->FindById(profA)->GetDisplayName();
    const QString refusBureau =
        QStringLiteral("Cette information a été introduite par la personne responsable "
                       "des absences.\r\nSeule celle-ci peut modifier l'encodage.");
    const QString refusA = QStringLiteral("Cette information a été introduite par ") + nomA +
                           QStringLiteral(".\r\nSeul le professeur concerné peut modifier l'encodage.");
    struct Cas
    {
        const char *nom;
        int type;      // the existing mark; -1 none
        int auteur;    // 0 office, else the teacher
        bool note;     // present under an information note
        int cliqueur;  // 0 office, else the teacher
        QString refus; // empty: the click records
    };
    const Cas cas[] = {
        {"office's absence, teacher", kAbsent, 0, false, profA, refusBureau},
        {"office's note, teacher", kPresent, 0, true, profA, refusBureau},
        {"teacher A's absence, teacher B", kAbsent, profA, false, profB, refusA},
        {"teacher A's absence, teacher A", kAbsent, profA, false, profA, {}},
        {"teacher A's absence, office", kAbsent, profA, false, 0, {}},
        {"office's absence, office", kAbsent, 0, false, 0, {}},
        {"unmarked, teacher B", -1, 0, false, profB, {}},
    };
    // One information note, attached to the mark of the second case alone.
    const int note = AddJustification(info);
    int index = 0;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const int eleveId = school.studentIds.at(index++);
        if (c.type >= 0)
            Marque(eleveId, Clock::Today(), 3, c.type, c.auteur, c.note ? note : 0);
        Session(c.cliqueur);
        // A refusal shows one message, so its answer is prepared beforehand. An accepted click
        // must show none, which the count taken below checks.
        if (!c.refus.isEmpty())
            boxes.Script(M::Ok);
        // The list of shown messages grows over the whole test, so each case compares with the
        // count before its click.
        const int avant = int(boxes.Shown().size());
        const TResultatPresence r = Clic(ecole->GetEleveById(eleveId), c.cliqueur, TBoutonPresence::Droit);
        const LignePeriode l = Lit(eleveId, Clock::Today(), 3);
        if (c.refus.isEmpty()) {
            EXPECT_EQ(r.Issue, TIssuePresence::Enregistre);
            EXPECT_EQ(int(boxes.Shown().size()), avant);
            // A right click turns an absence into a lateness and an unmarked period into an
            // absence.
            EXPECT_EQ(l.type, c.type == kAbsent ? kRetard : kAbsent);
            // An accepted click also passes the mark to whoever clicked: after the office changes
            // teacher A's absence, PROF_ID reads 0 instead of profA.
            EXPECT_EQ(l.profId, c.cliqueur);
        } else {
            EXPECT_EQ(r.Issue, TIssuePresence::Refuse);
            ASSERT_EQ(int(boxes.Shown().size()), avant + 1);
            EXPECT_EQ(boxes.Shown().last().kind, MessageKind::Warning);
            EXPECT_EQ(boxes.Shown().last().text, c.refus);
            // A refused click leaves both the type and the author of the existing mark as they
            // were.
            EXPECT_EQ(l.type, c.type);
            EXPECT_EQ(l.profId, c.auteur);
        }
    }
}

// The displayed text is set by hand to disagree with the table. ClicPresence must then notice the
// difference, show the message, return Relu and write nothing.
TEST_F(PresenceClic, AnotherWorkstationsChangeIsShownBeforeAnyWrite)
{
    Session(0);
    struct Cas
    {
        const char *nom;
        const char *affiche; // what the photo showed
        int stocke;          // what another workstation left; -1 none
    };
    const Cas cas[] = {
        {"absence removed meanwhile", "Absent", -1},
        {"marked late meanwhile", "Absent", kRetard},
        {"marked absent meanwhile", "", kAbsent},
    };
    int index = 0;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TEleve *e = Eleve(index++);
        if (c.stocke >= 0)
            Marque(e->ELEVE_ID, Clock::Today(), 3, c.stocke, 0);
        // Filled in here rather than through Clic, which would read the state again and so hide
        // the disagreement under test.
        TClicPresence clic;
        clic.Ecole = ecole.get();
        clic.Eleve = e;
        clic.Jour = Clock::Today();
        clic.Periode = 3;
        clic.CodeEnregistreur = QStringLiteral("SECR");
        clic.StatutAffiche = QString::fromUtf8(c.affiche);
        boxes.Script(M::Ok);
        const TResultatPresence r = ClicPresence(clic, TBoutonPresence::Gauche);
        EXPECT_EQ(r.Issue, TIssuePresence::Relu);
        ASSERT_FALSE(boxes.Shown().isEmpty());
        EXPECT_EQ(boxes.Shown().last().text, kPresenceModifieeAilleurs);
        EXPECT_EQ(boxes.Shown().last().kind, MessageKind::Information);
        const LignePeriode l = Lit(e->ELEVE_ID, Clock::Today(), 3);
        // The row must be exactly what the other workstation left. In the first case a left click
        // on an unmarked pupil would otherwise have created a presence.
        EXPECT_EQ(l.existe ? l.type : -1, c.stocke);
    }
}

TEST_F(PresenceClic, WednesdayAfternoonWithoutLessonsRecordsNothing)
{
    // Wednesday 15 January, seventh period (13:40).
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 14, 0, 0));
    struct Cas
    {
        const char *nom;
        // When true, Wednesday afternoon has no lessons, except for the classes that the next
        // field selects.
        bool mercredi;   // MERCRED_PM
        bool maternelle; // the nursery classes have Wednesday-afternoon lessons
        bool enregistre;
    };
    const Cas cas[] = {
        {"no lessons on Wednesday afternoons", true, false, false},
        {"a class with Wednesday-afternoon lessons", true, true, true},
        {"lessons every afternoon", false, false, true},
    };
    // Pupils already used. The first and third cases look for the same kind of class, so without
    // this list the third would pick the first one's pupil again, whose second period is already
    // marked.
    QList<int> pris;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        GlobalParams.MERCRED_PM = c.mercredi;
        Session(profA);
        TEleve *e = nullptr;
        for (int id : school.studentIds) {
            TEleve *x = ecole->GetEleveById(id);
            // Picks a pupil who hasn't left and has a class. For the nursery case the class must
            // be IsFondamental with a code starting with "M"; for the others it must not be
            // IsFondamental at all, so other classes of that level match neither case.
            if (x && x->Classe && !x->FlgSortie && !pris.contains(id) &&
                (x->Classe->IsFondamental() && x->Classe->ClasseCode.startsWith(QLatin1Char('M'))) ==
                    c.maternelle &&
                (c.maternelle || !x->Classe->IsFondamental())) {
                e = x;
                break;
            }
        }
        ASSERT_NE(e, nullptr);
        pris << e->ELEVE_ID;
        const TResultatPresence r = Clic(e, profA, TBoutonPresence::Droit, 7);
        // A half-day without lessons yields Inchange, not Refuse: the click is ignored and no
        // message answer is prepared.
        EXPECT_EQ(r.Issue, c.enregistre ? TIssuePresence::Enregistre : TIssuePresence::Inchange);
        EXPECT_EQ(Lit(e->ELEVE_ID, Clock::Today(), 7).existe, c.enregistre);
        // The morning is a school half-day either way.
        EXPECT_EQ(Clic(e, profA, TBoutonPresence::Droit, 2).Issue, TIssuePresence::Enregistre);
    }
}

TEST_F(PresenceClic, MissingPresenceModelIsAnErrorAndNothingIsRecorded)
{
    // Removes the model that the left button's presence relies on. This comes before Session so
    // that the year is loaded without it.
    Execute(QStringLiteral("DELETE FROM TYPE_JUSTIF WHERE TYPE_JUSTIF_ID = 19"));
    Session(profA);
    TEleve *e = Eleve();
    boxes.Script(M::Ok);
    const TResultatPresence r = Clic(e, profA, TBoutonPresence::Gauche);
    EXPECT_EQ(r.Issue, TIssuePresence::Refuse);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().first().kind, MessageKind::Error);
    EXPECT_EQ(boxes.Shown().first().text, kPresenceModeleAbsent);
    EXPECT_FALSE(Lit(e->ELEVE_ID, Clock::Today(), 3).existe);
    // The failure must come before the justification is created, or an orphan row would remain in
    // JUSTIFICATIFS.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM JUSTIFICATIFS")).toInt(), 0);
    // The right button needs no model.
    EXPECT_EQ(Clic(e, profA, TBoutonPresence::Droit).Issue, TIssuePresence::Enregistre);
}

// Calls AddAbsence directly, below the click rule, to show that the register itself checks the
// author against the open session. The office may write a mark for a teacher; a teacher may write
// neither for a colleague nor as the office.
TEST_F(PresenceClic, ATeachersSessionWritesOnlyItsOwnMarks)
{
    struct Cas
    {
        const char *nom;
        int session; // 0 office
        int marque;  // the teacher the mark is written for
        bool permis;
    };
    const Cas cas[] = {
        {"teacher A for himself", profA, profA, true},
        {"teacher A for teacher B", profA, profB, false},
        {"teacher A as the office", profA, 0, false},
        {"office for teacher B", 0, profB, true},
    };
    int index = 0;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        Session(c.session);
        TEleve *e = Eleve(index++);
        // The last argument is the teacher the mark is written for, 0 for the office. It is chosen
        // independently of the session, which is what makes the forbidden combinations possible.
        auto ecrit = [&] {
            e->GetAbsences()->AddAbsence(kSelPeriode, 4, Clock::Today(), Clock::Today(), kAbsent, nullptr,
                                         TDateTime(), c.marque);
        };
        if (c.permis)
            EXPECT_NO_THROW(ecrit());
        else
            EXPECT_THROW(ecrit(), EDroitRefuse);
        EXPECT_EQ(Lit(e->ELEVE_ID, Clock::Today(), 4).existe, c.permis);
    }
}

// Covers the two ways in which the register can be out of date, a row it doesn't know and a row
// changed since it was read, then the default mode, which raises no conflict.
TEST_F(PresenceClic, AConcurrentWriteIsKnownByItsKind)
{
    Session(0);
    const TDateTime jour = Clock::Today();
    // A row stored by another workstation after this register read the day.
    TEleve *e = Eleve(0);
    TAbsences *a = e->GetAbsences();
    // Reads the day while it is still empty. The row inserted next is unknown to the register, so
    // AddAbsence tries to add one for the same pupil, day and period and hits the key.
    a->ExtendRange(jour, jour);
    Marque(e->ELEVE_ID, jour, 3, kAbsent, profB);
    try {
        a->AddAbsence(kSelPeriode, 3, jour, jour, kRetard, nullptr, TDateTime(), 0, TConflitJour::Refuse);
        ADD_FAILURE() << "no conflict raised";
    } catch (const EAbsenceConcurrente &x) {
        EXPECT_EQ(x.Kind(), DbErrorKind::KeyViolation);
    }
    EXPECT_EQ(Lit(e->ELEVE_ID, jour, 3).profId, profB);

    // A row changed by another workstation since it was read.
    TEleve *f = Eleve(1);
    Marque(f->ELEVE_ID, jour, 3, kAbsent, 0);
    TAbsences *b = f->GetAbsences();
    // Besides checking that the mark is there, this makes the register read the day before the
    // UPDATE below. Without that earlier reading there would be no outdated copy to detect.
    ASSERT_NE(b->GetDay(jour), nullptr);
    // Only the author changes and the type stays absent, so a comparison of types alone would miss
    // this conflict.
    Execute(QStringLiteral("UPDATE ABSENCES SET PROF_ID = %1, CODE_USER = NULL WHERE ELEVE_ID = %2")
                .arg(profB)
                .arg(f->ELEVE_ID));
    try {
        b->AddAbsence(kSelPeriode, 3, jour, jour, kRetard, nullptr, TDateTime(), 0, TConflitJour::Refuse);
        ADD_FAILURE() << "no conflict raised";
    } catch (const EAbsenceConcurrente &x) {
        EXPECT_EQ(x.Kind(), DbErrorKind::RowChanged);
    }
    EXPECT_EQ(Lit(f->ELEVE_ID, jour, 3).type, kAbsent);

    // The grids keep rewriting over a row stored meanwhile.
    TEleve *g = Eleve(2);
    TAbsences *c = g->GetAbsences();
    c->ExtendRange(jour, jour);
    Marque(g->ELEVE_ID, jour, 3, kAbsent, 0);
    // Same situation as for the first pupil, but without TConflitJour::Refuse: the stored absence
    // is overwritten and becomes late.
    EXPECT_NO_THROW(c->AddAbsence(kSelPeriode, 3, jour, jour, kRetard, nullptr, TDateTime(), 0));
    EXPECT_EQ(Lit(g->ELEVE_ID, jour, 3).type, kRetard);
}

TEST_F(PresenceClic, ThePhotoStatesTheShownPeriod)
{
    Session(0);
    const TDateTime jour = Clock::Today();
    struct Cas
    {
        const char *nom;
        int type;
        // A value of -1 stores no row at all, and a positive one is the model of the justification
        // to create.
        int modele; // 0: no justification
        const char *texte;
        QColor couleur;
    };
    // A note displays its own label, while an accepted motive turns an absence into a green
    // "Justifié". A refused motive changes nothing: the photo still says "Absent" in red.
    const Cas cas[] = {
        {"absent", kAbsent, 0, "Absent", QColor(215, 0, 0)},
        {"late", kRetard, 0, "Retard", QColor(198, 0, 0)},
        {"note", kPresent, info, "Sortie pédagogique", QColor(146, 177, 237)},
        {"present", kPresent, kModelePresent, "Présent", QColor(146, 177, 237)},
        {"absent and justified", kAbsent, medical, "Justifié", QColor(0, 185, 0)},
        {"absent under a refused motive", kAbsent, refused, "Absent", QColor(215, 0, 0)},
        {"present without note", kPresent, -1, "", QColor()},
    };
    int index = 0;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TEleve *e = Eleve(index++);
        if (c.modele >= 0)
            Marque(e->ELEVE_ID, jour, 3, c.type, 0, c.modele ? AddJustification(c.modele) : 0);
        const TStatutPresence s = StatutPresenceRelu(*e, jour, 3);
        // An empty expected text means that the photo must show no state.
        EXPECT_EQ(s.Visible, *c.texte != 0);
        if (s.Visible) {
            EXPECT_EQ(s.Texte, QString::fromUtf8(c.texte));
            EXPECT_EQ(s.Couleur, c.couleur);
        }
        // Another period, and period 0, show nothing.
        EXPECT_FALSE(StatutPresenceRelu(*e, jour, 4).Visible);
        EXPECT_FALSE(StatutPresenceRelu(*e, jour, 0).Visible);
    }
}

// ---------------------------------------------------------------- the window

class PresenceFenetre : public PresenceDb
{
protected:
    // Registers the module's commands before any main window is opened, so that the toolbar built
    // by a test contains both buttons. The destructor removes them again.
    PresenceFenetre() { InstallPresence(); }
    ~PresenceFenetre() override
    {
        // The window goes first, while the commands behind its buttons are still registered.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnPriseDePresence"));
        UnregisterModuleCommand(QStringLiteral("btnPriseDePresenceProf"));
    }

    // Opens the attendance window as a user would, through the toolbar action with this object
    // name. Returns null if the action is missing or if the docked form is of another type, so
    // callers must check the result.
    TFrmPresence *Ouvre(const char *commande)
    {
        QAction *a = main->barModule->findChild<QAction *>(QLatin1String(commande));
        // ASSERT_NE can't be used in a function that returns a value, hence this check followed by
        // an explicit return.
        EXPECT_NE(a, nullptr) << commande;
        if (!a)
            return nullptr;
        a->trigger();
        // Lets pending events run so that the docking is finished before the form is read.
        QCoreApplication::processEvents();
        return qobject_cast<TFrmPresence *>(main->DockedForm());
    }
    TFrmPresence *OuvreBureau()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Absences")), QSize(1200, 800));
        return Ouvre("btnPriseDePresence");
    }
    // The first class with at least `n` present pupils.
    TClasse *Classe(int n = 6)
    {
        for (int i = 0; i < main->Ecole()->NbClasses(); ++i)
            if (main->Ecole()->GetClasse(i)->NbElevesPresents >= n)
                return main->Ecole()->GetClasse(i);
        // Callers assert that the result isn't null before using it.
        return nullptr;
    }
    // Selects a class by broadcasting the message to all windows rather than by calling the
    // attendance window. The class pointer travels in the second parameter, whereas a selected
    // pupil travels in the first.
    static void Montre(TClasse *classe)
    {
        TWindowMessage m(MSG_CLASSE_SELECTIONNEE, 0, TWindowMessage::FromPointer(classe));
        SendToAllWindows(m);
    }
    static void Capture(QWidget *w, const QString &nom)
    {
        QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
        w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR) + QLatin1Char('/') + nom);
    }

    // Owns the main window and the school the window tests work on. Forms and photos obtained from
    // it must not be used after a reset.
    std::unique_ptr<TFrmMain> main;
};

TEST_F(PresenceFenetre, TheOfficeTakesAClassAttendanceOnItsPhotos)
{
    TFrmPresence *f = OuvreBureau();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Professeur(), nullptr);
    EXPECT_EQ(f->Enregistreur(), QStringLiteral("SECR"));
    TClasse *classe = Classe();
    ASSERT_NE(classe, nullptr);
    // The pupils still in the class, in class order. There must be one photo for each of them, and
    // the tests below rely on the same order.
    QList<int> ids;
    for (int i = 0; i < classe->NbEleves(); ++i)
        if (!classe->GetEleve(i)->FlgSortie)
            ids << classe->GetEleve(i)->ELEVE_ID;
    // The photos are added before the class is shown, so that the frames find them when they are
    // built.
    AjoutePhotosDemo(ids);
    Montre(classe);
    ASSERT_EQ(f->Cadres().size(), ids.size());
    EXPECT_EQ(f->lblJourSem->text(), QStringLiteral("Mardi"));
    EXPECT_EQ(f->lblJour->text(), QStringLiteral("14"));
    EXPECT_EQ(f->lblMois->text(), QStringLiteral("Janvier"));
    EXPECT_EQ(f->lblAnnee->text(), QStringLiteral("2025"));
    EXPECT_EQ(f->lblPeriode->text(), QStringLiteral("3e heure"));
    EXPECT_EQ(f->lblHeure->text(), QStringLiteral("10:30:00"));
    EXPECT_TRUE(f->lblPeriode->styleSheet().contains(QStringLiteral("green")));

    TCadrePhoto *premier = f->CadreEleve(ids.at(0));
    ASSERT_NE(premier, nullptr);
    EXPECT_FALSE(premier->Bitmap().isNull());
    TEleve *eleve = main->Ecole()->GetEleveById(ids.at(0));
    EXPECT_EQ(premier->Caption(), eleve->GetNomMajuscule());
    EXPECT_EQ(premier->Caption2(), eleve->PRENOM);
    // Photos left to right, 18 pixels from the edge and apart.
    EXPECT_EQ(premier->pos(), QPoint(18, 18));
    EXPECT_EQ(f->Cadres().at(1)->pos(), QPoint(18 + TCadrePhoto::kLargeur + 18, 18));

    QTest::mouseClick(premier, Qt::RightButton);
    EXPECT_TRUE(premier->StatusVisible());
    EXPECT_EQ(premier->Status(), QStringLiteral("Absent"));
    EXPECT_EQ(Lit(ids.at(0), Clock::Today(), 3).type, kAbsent);
    TCadrePhoto *deuxieme = f->CadreEleve(ids.at(1));
    // Two right clicks: the first marks him absent, the second late.
    QTest::mouseClick(deuxieme, Qt::RightButton);
    QTest::mouseClick(deuxieme, Qt::RightButton);
    EXPECT_EQ(deuxieme->Status(), QStringLiteral("Retard"));
    TCadrePhoto *troisieme = f->CadreEleve(ids.at(2));
    QTest::mouseClick(troisieme, Qt::LeftButton);
    EXPECT_EQ(troisieme->Status(), QStringLiteral("Présent"));
    EXPECT_EQ(Lit(ids.at(2), Clock::Today(), 3).modele, kModelePresent);
    Capture(f, QStringLiteral("presence-eleves.png"));

    // Another workstation's change reaches the photos when they are read again.
    Execute(QStringLiteral("DELETE FROM ABSENCES WHERE ELEVE_ID = %1").arg(ids.at(0)));
    boxes.Script(M::Ok);
    QTest::mouseClick(premier, Qt::LeftButton);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().first().text, kPresenceModifieeAilleurs);
    EXPECT_FALSE(premier->StatusVisible());
    EXPECT_FALSE(Lit(ids.at(0), Clock::Today(), 3).existe);
}

TEST_F(PresenceFenetre, ThePeriodsStayWithinTheDayReached)
{
    struct Cas
    {
        const char *nom;
        int heure, minute;
        // Expected current period; 0 before the lessons start.
        int courante;
    };
    const Cas cas[] = {
        {"before the first period", 7, 30, 0}, {"third period", 10, 30, 3}, {"first period", 8, 25, 1}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 14, c.heure, c.minute, 0));
        // Destroys the previous window before the next one is created. A plain assignment in
        // OuvreBureau would build the new one first and have two main windows alive at once.
        main.reset();
        TFrmPresence *f = OuvreBureau();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->PeriodeCourante(), c.courante);
        // Before the first period the current one is 0, but the window still shows period 1.
        const int depart = std::max(1, c.courante);
        EXPECT_EQ(f->PeriodeAffichee(), depart);
        // Already at the latest period allowed, so going forward has no effect.
        f->btnPlus->click();
        EXPECT_EQ(f->PeriodeAffichee(), depart);
        // Five clicks are more than needed, since even from period 3 two are enough. The extra
        // ones show that the display stops at 1.
        for (int i = 0; i < 5; ++i)
            f->btnMoins->click();
        EXPECT_EQ(f->PeriodeAffichee(), 1);
        EXPECT_EQ(f->lblPeriode->text(), QStringLiteral("1re heure"));
        // Green marks the current period. At 7:30 period 1 is displayed without being current, so
        // it isn't green.
        EXPECT_EQ(f->lblPeriode->styleSheet().contains(QStringLiteral("green")), c.courante == 1);
        // Only the 10:30 case has room to move forward again: period 2 comes before the current
        // period 3 and is shown in navy.
        if (c.courante > 1) {
            f->btnPlus->click();
            EXPECT_EQ(f->PeriodeAffichee(), 2);
            EXPECT_TRUE(f->lblPeriode->styleSheet().contains(QStringLiteral("navy")));
        }
        // A click on the clock brings back the period shown at opening.
        QTest::mouseClick(f->lblHeure, Qt::LeftButton);
        EXPECT_EQ(f->PeriodeAffichee(), depart);
    }
}

TEST_F(PresenceFenetre, ATeacherTakesAttendanceFromHisOwnTab)
{
    TProfesseur *prof = nullptr;
    main = OuvreSessionProfesseur(kLoginA, profA, QStringLiteral("Professeur A"), QSize(1200, 800));
    prof = main->Ecole()->GetProfesseurs()->FindById(profA);
    ASSERT_NE(prof, nullptr);
    TFrmPresence *f = Ouvre("btnPriseDePresenceProf");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Professeur(), prof);
    // For a teacher the window displays the full name, while the recorded presence carries the
    // login code, as checked below.
    EXPECT_EQ(f->Enregistreur(), prof->GetFullName());
    EXPECT_EQ(f->lblEnregistreur->text(), prof->GetFullName());
    TClasse *classe = Classe(2);
    ASSERT_NE(classe, nullptr);
    Montre(classe);
    ASSERT_FALSE(f->Cadres().isEmpty());
    TCadrePhoto *cadre = f->Cadres().first();
    // Each photo keeps a pointer to its pupil in Data.
    const int eleveId = static_cast<TEleve *>(cadre->Data)->ELEVE_ID;
    QTest::mouseClick(cadre, Qt::LeftButton);
    const LignePeriode l = Lit(eleveId, Clock::Today(), 3);
    EXPECT_EQ(l.type, kPresent);
    EXPECT_EQ(l.profId, profA);
    EXPECT_EQ(l.userCode, kLoginA);
    EXPECT_EQ(cadre->Status(), QStringLiteral("Présent"));
    // Its own presence is removed by a second left click.
    QTest::mouseClick(cadre, Qt::LeftButton);
    EXPECT_FALSE(cadre->StatusVisible());
    EXPECT_FALSE(Lit(eleveId, Clock::Today(), 3).existe);
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

TEST_F(PresenceFenetre, GroupsAndPupilsSelectTheirPhotos)
{
    TFrmPresence *f = OuvreBureau();
    ASSERT_NE(f, nullptr);
    // At least four pupils, so that the group of three built below differs from the whole class
    // and the two selections can be told apart.
    TClasse *classe = Classe(4);
    ASSERT_NE(classe, nullptr);
    QList<TEleve *> presents;
    for (int i = 0; i < classe->NbEleves(); ++i)
        if (!classe->GetEleve(i)->FlgSortie)
            presents << classe->GetEleve(i);
    TListeEleves groupe;
    for (TEleve *e : presents.mid(0, 3))
        groupe.Lignes.append({e->GetNomPrenom(), e});
    TListeEleves vide;
    const quint8 modeAvant = GlobalVar.ModeTriArbre;
    // GlobalVar will point to the local lists above, so the guard must clear it on every exit,
    // including a failed ASSERT. Being declared after the lists, it runs before they are
    // destroyed.
    const auto remet = qScopeGuard([modeAvant] {
        GlobalVar.ElevesGroupe = nullptr;
        GlobalVar.GroupeSelectionne = nullptr;
        GlobalVar.ModeTriArbre = modeAvant;
    });
    // A group message carries no pupil: the window finds the group's pupils through
    // GlobalVar.ElevesGroupe, which must be set before sending.
    auto envoie = [](TMessageFenetre numero, TEleve *eleve = nullptr) {
        TWindowMessage m(numero, TWindowMessage::FromPointer(eleve), 0);
        SendToAllWindows(m);
    };
    auto ids = [f] {
        QList<int> out;
        for (TCadrePhoto *c : f->Cadres())
            out << static_cast<TEleve *>(c->Data)->ELEVE_ID;
        return out;
    };
    auto idsDe = [](const QList<TEleve *> &eleves) {
        QList<int> out;
        for (TEleve *e : eleves)
            out << e->ELEVE_ID;
        return out;
    };

    // A teaching group: its pupils only.
    GlobalVar.ElevesGroupe = &groupe;
    envoie(MSG_GROUPE_SELECTIONNE);
    EXPECT_EQ(ids(), idsDe(presents.mid(0, 3)));
    EXPECT_FALSE(f->ScrollBox1->isHidden());
    // The same pupils again: the photos are kept.
    const QList<TCadrePhoto *> avant = f->Cadres();
    envoie(MSG_GROUPE_SELECTIONNE);
    // Compares the frame pointers, not the pupils: the same frames must still be there, not new
    // ones with the same content.
    EXPECT_EQ(f->Cadres(), avant);
    // In the teacher tree a pupil selects his group.
    GlobalVar.ModeTriArbre = 4;
    // Shortens the group so that the result, two pupils, differs both from the three photos on
    // display and from the whole class.
    groupe.Lignes.removeLast();
    envoie(MSG_ELEVE_SELECTIONNE, presents.at(0));
    EXPECT_EQ(ids(), idsDe(presents.mid(0, 2)));
    // An empty group hides the photos.
    GlobalVar.ElevesGroupe = &vide;
    envoie(MSG_GROUPE_SELECTIONNE);
    EXPECT_TRUE(f->ScrollBox1->isHidden());
    // In the class tree a pupil selects his whole class.
    GlobalVar.ModeTriArbre = 1;
    // ElevesGroupe still points to the empty list here, so showing the whole class proves that
    // this mode ignores the group. The photos hidden by the empty group must also come back.
    envoie(MSG_ELEVE_SELECTIONNE, presents.at(0));
    EXPECT_EQ(ids(), idsDe(presents));
    EXPECT_FALSE(f->ScrollBox1->isHidden());
}

} // namespace
