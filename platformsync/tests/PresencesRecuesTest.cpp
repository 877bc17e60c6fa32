// The teachers' presences come back: each received status against each
// kind of entry the register may hold, for an engine that asks the user and
// one that does not; periods beyond the day, no-school days, unknown pupils
// and teachers, the result lines, and the presences step on the fake
// platform with its size limit.

#include "platformsync/tests/PresencesFixture.h"

#include "model/school/Classe_Professeurs.h"
#include "platformsync/AbsencesPlateforme.h"
#include "platformsync/ReceptionsResultats.h"

#include <QDir>
#include <QFile>

namespace {

using fakeplatform::Reponse;
using fakeplatform::Statut;
using presencestest::PresencesFixture;
using synchrotest::LignesLog;

// The entries a register may hold before a status arrives.
enum class PresEntree { Aucune, AbsentEcole, AbsentProf, AbsentValideEcole, AbsentRefuseEcole, RetardEcole,
                        RetardProf, PresentProf, RetardExcuseEcole };

// Applies received statuses to the pupils of the open school and reads the outcome back from the
// register by SQL. A confirmation callback plays the user: it notes each question in m_demandes
// and answers with m_reponse and m_toujours, which a test sets beforehand.
class PresencesRecuesTest : public PresencesFixture
{
protected:
    void SetUp() override
    {
        PresencesFixture::SetUp();
        // Turning an absence, type 1, into a presence, type 0, on period 2 is noted as "2:1>0".
        // The reference parameter carries the second answer, the box that stops further questions.
        SetConfirmationRemplacement([this](const TDemandeRemplacement &d, bool &toujours) {
            m_demandes << QStringLiteral("%1:%2>%3").arg(d.Periode).arg(d.AncienType).arg(d.NouveauType);
            toujours = m_toujours;
            return m_reponse;
        });
    }
    void TearDown() override
    {
        // The callback holds a pointer to this fixture but is installed through a free function,
        // so left in place it could be called after the fixture is destroyed.
        SetConfirmationRemplacement({});
        PresencesFixture::TearDown();
    }

    void Place(int eleve, TDateTime jour, int periode, PresEntree e)
    {
        // The entries share one modification time, so the different outcomes in Table come from
        // kind, justification and author, not from age.
        const TDateTime modif = Moment(2024, 10, 1, 9);
        const int prof = Prof(0);
        switch (e) {
        case PresEntree::Aucune:
            return;
        case PresEntree::AbsentEcole:
            return AjouteAbsence(eleve, jour, periode, kAbsent, 0, modif);
        case PresEntree::AbsentProf:
            return AjouteAbsence(eleve, jour, periode, kAbsent, 0, modif, false, prof);
        case PresEntree::AbsentValideEcole:
            return AjouteAbsence(eleve, jour, periode, kAbsent, m_medical, modif);
        case PresEntree::AbsentRefuseEcole:
            return AjouteAbsence(eleve, jour, periode, kAbsent, m_refuse, modif);
        case PresEntree::RetardEcole:
            return AjouteAbsence(eleve, jour, periode, kRetard, 0, modif);
        case PresEntree::RetardProf:
            return AjouteAbsence(eleve, jour, periode, kRetard, 0, modif, false, prof);
        case PresEntree::PresentProf:
            // A teacher's presence is a justified row on kModelePresent with the lmv flag set;
            // without that model, Lu would read it as no entry.
            return AjouteAbsence(eleve, jour, periode, kPresent, kModelePresent, modif, true, prof);
        case PresEntree::RetardExcuseEcole:
            return AjouteAbsence(eleve, jour, periode, kRetard, m_excuse, modif);
        }
    }
    // "kind/model/author" of the stored row: model "-" none, "M" medical,
    // "X" refused, "E" excuse, "P" the presence model; author "T" the
    // teacher, "S" the school. "-" when no row.
    QString Lu(int eleve, TDateTime jour, int periode) const
    {
        // A separate query shows what was stored rather than what the pupil objects hold in
        // memory. The day is matched as a range, from jour up to but not including the next day,
        // so a time of day in the column would not hide the row.
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT a.TYPE_ABSENCE, j.TYPE_JUSTIF_ID, a.PROF_ID FROM ABSENCES a "
                                   "LEFT JOIN JUSTIFICATIFS j ON j.JUSTIF_ID = a.JUSTIF_ID "
                                   "WHERE a.ELEVE_ID = :e AND a.DATE_ABS >= :d AND a.DATE_ABS < :f AND a.HEURE = :p"));
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("f")).SetAsDateTime(jour + 1);
        q.ParamByName(QStringLiteral("p")).SetAsInteger(periode);
        q.Open();
        if (q.Eof())
            return QStringLiteral("-");
        const int type = q.Fields(0).AsInteger();
        const int modele = q.Fields(1).IsNull() ? 0 : q.Fields(1).AsInteger();
        // A period set back to an unjustified presence is no entry.
        if (type == kPresent && modele == 0)
            return QStringLiteral("-");
        // A model that is not one of the known ones is shown by its number, so that a failing
        // comparison names it instead of passing it off as no model.
        QString m = QStringLiteral("-");
        if (modele == m_medical)
            m = QStringLiteral("M");
        else if (modele == m_refuse)
            m = QStringLiteral("X");
        else if (modele == m_excuse)
            m = QStringLiteral("E");
        else if (modele == kModelePresent)
            m = QStringLiteral("P");
        else if (modele)
            m = QString::number(modele);
        const int prof = q.Fields(2).IsNull() ? 0 : q.Fields(2).AsInteger();
        // A teacher's unjustified late arrival reads "2/-/T", the school's absence with a medical
        // certificate "1/M/S".
        return QStringLiteral("%1/%2/%3").arg(type).arg(m, prof ? QStringLiteral("T") : QStringLiteral("S"));
    }

    TProfesseur *Professeur() const { return m_ecole->GetProfesseurs()->FindById(Prof(0)); }

    // One line of the decision table. Received statuses and stored types are numbered differently:
    // status 1, present, is stored as type 0; status 2, late, as type 2; status 3, absent, as type
    // 1. Status 0 removes.
    struct Cas
    {
        PresEntree entree;
        int statut;
        const char *automatique; // the register after, for an engine that asks nobody
        const char *refuse;      // after, when the user keeps his own encoding
        bool demande;            // the user is asked
    };
    void Joue(const std::vector<Cas> &cas, bool interactif)
    {
        // Sixteen pupils on four days leave room for 64 cases. The 26 of Table fill the first day
        // and ten pupils of the second: case 16 goes to pupil 0 on 10 October. A table of more
        // than 64 needs more days here, and they must be school days, since a status for any other
        // day changes nothing.
        const TDateTime jours[] = {Jour(2024, 10, 8), Jour(2024, 10, 10), Jour(2024, 10, 11), Jour(2024, 10, 14)};
        // Each case its own pupil and day.
        for (size_t i = 0; i < cas.size(); ++i)
            Place(Eleve(int(i % 16)), jours[i / 16], 2, cas[i].entree);
        // The rows went in by plain SQL, so the school is opened afresh before its pupils are
        // asked for.
        OuvreEcole();
        // One engine serves the whole table. m_toujours has to stay false meanwhile, because a
        // ticked box in one case would silence the questions of the later ones.
        TPresencesRecues etat(interactif);
        m_reponse = false;
        for (size_t i = 0; i < cas.size(); ++i) {
            const Cas &c = cas[i];
            const int eleve = Eleve(int(i % 16));
            const TDateTime jour = jours[i / 16];
            m_demandes.clear();
            TEleve *e = m_ecole->GetEleveById(eleve);
            ASSERT_NE(e, nullptr);
            // A true result does not mean that the register changed: removing the school's own
            // absence also returns true and leaves the row as it was.
            ASSERT_TRUE(etat.Applique(c.statut, 2, *e, Professeur(), jour));
            e->ReleaseAbsences();
            const char *attendu = interactif ? c.refuse : c.automatique;
            EXPECT_EQ(Lu(eleve, jour, 2), QString::fromLatin1(attendu)) << "case " << i << " status " << c.statut;
            // Cleared before each case, the list holds this case's questions only. An engine that
            // asks nobody must leave it empty even where the table says the user is asked.
            EXPECT_EQ(m_demandes.size(), interactif && c.demande ? 1 : 0) << "case " << i;
        }
    }

    static std::vector<Cas> Table()
    {
        using E = PresEntree;
        // The two outcomes differ exactly where the user is asked, and a new case should keep to
        // that. When the status matches the kind already stored by the school, as a late arrival
        // received on a late arrival, the row stays the school's: "2/-/S" and not "2/-/T".
        return {
            // Removed: only what a teacher encoded, when a teacher removes it.
            {E::Aucune, 0, "-", "-", false},
            {E::AbsentEcole, 0, "1/-/S", "1/-/S", false},
            {E::AbsentProf, 0, "-", "-", false},
            {E::RetardProf, 0, "-", "-", false},
            {E::PresentProf, 0, "-", "-", false},
            // Present: a justified entry stays; the school's mark asks.
            {E::Aucune, 1, "0/P/T", "0/P/T", false},
            {E::AbsentEcole, 1, "0/P/T", "1/-/S", true},
            {E::AbsentProf, 1, "0/P/T", "0/P/T", false},
            {E::AbsentValideEcole, 1, "1/M/S", "1/M/S", false},
            {E::AbsentRefuseEcole, 1, "1/X/S", "1/X/S", false},
            {E::RetardEcole, 1, "0/P/T", "2/-/S", true},
            {E::PresentProf, 1, "0/P/T", "0/P/T", false},
            // Late: a valid absence of the school stays, an invalid one asks.
            {E::Aucune, 2, "2/-/T", "2/-/T", false},
            {E::AbsentEcole, 2, "2/-/T", "1/-/S", true},
            {E::AbsentProf, 2, "2/-/T", "2/-/T", false},
            {E::AbsentValideEcole, 2, "1/M/S", "1/M/S", false},
            {E::AbsentRefuseEcole, 2, "2/-/T", "1/X/S", true},
            {E::RetardEcole, 2, "2/-/S", "2/-/S", false},
            {E::PresentProf, 2, "2/-/T", "2/-/T", false},
            // Absent: the school's late arrival asks, justified or not.
            {E::Aucune, 3, "1/-/T", "1/-/T", false},
            {E::AbsentEcole, 3, "1/-/S", "1/-/S", false},
            {E::RetardEcole, 3, "1/-/T", "2/-/S", true},
            {E::RetardExcuseEcole, 3, "1/-/T", "2/E/S", true},
            {E::RetardProf, 3, "1/-/T", "1/-/T", false},
            {E::PresentProf, 3, "1/-/T", "1/-/T", false},
            {E::AbsentValideEcole, 3, "1/M/S", "1/M/S", false},
        };
    }

    QStringList m_demandes;
    // By default the user refuses the replacement and leaves the box unticked, so his entry stays
    // and the next conflict is asked again.
    bool m_reponse = false;
    bool m_toujours = false;
};

// The callback is installed here too, so a question asked by mistake would show up in m_demandes.
TEST_F(PresencesRecuesTest, AnEngineThatAsksNobodyLetsTheTeacherReplaceTheSchool)
{
    Joue(Table(), false);
}

TEST_F(PresencesRecuesTest, TheUserAskedKeepsHisOwnEncoding)
{
    Joue(Table(), true);
}

// The box takes effect from the next conflict on, even when the answer given with it was yes. Of
// two identical absences of the school, period 2 is asked about and replaced, while period 3 keeps
// the school's entry without a question.
TEST_F(PresencesRecuesTest, TheAlwaysBoxStopsTheQuestionsForTheEngineLife)
{
    const TDateTime jour = Jour(2024, 10, 8);
    AjouteAbsence(Eleve(0), jour, 2, kAbsent, 0, Moment(2024, 10, 1, 9));
    AjouteAbsence(Eleve(0), jour, 3, kAbsent, 0, Moment(2024, 10, 1, 9));
    OuvreEcole();
    m_reponse = true;
    m_toujours = true;
    TPresencesRecues etat(true);
    TEleve *e = m_ecole->GetEleveById(Eleve(0));
    etat.AppliquePresence(2, *e, Professeur(), jour);
    etat.AppliquePresence(3, *e, Professeur(), jour);
    e->ReleaseAbsences();
    EXPECT_EQ(m_demandes, QStringList{QStringLiteral("2:1>0")});
    EXPECT_TRUE(etat.GardeEncodageUtilisateur());
    // Asked once and answered "the teacher's" this time; the next is kept.
    EXPECT_EQ(Lu(Eleve(0), jour, 2), QStringLiteral("0/P/T"));
    EXPECT_EQ(Lu(Eleve(0), jour, 3), QStringLiteral("1/-/S"));
    // A new engine asks again.
    TPresencesRecues suivant(true);
    EXPECT_FALSE(suivant.GardeEncodageUtilisateur());
}

// All four statuses are tried at places where nothing may change, both on an existing entry and on
// an empty period.
TEST_F(PresencesRecuesTest, APeriodBeyondTheDayOrADayWithoutSchoolChangesNothing)
{
    const TDateTime jour = Jour(2024, 10, 8);
    const TDateTime conge = Jour(2024, 9, 27); // the Federation's day, all levels
    // The entries are a teacher's because statuses 0, 1 and 2 would replace those on a normal day.
    // The one on period 8 would also reveal a period 9 wrongly brought back to the last period of
    // the day.
    AjouteAbsence(Eleve(0), jour, 8, kAbsent, 0, Moment(2024, 10, 1, 9), false, Prof(0));
    AjouteAbsence(Eleve(1), conge, 2, kAbsent, 0, Moment(2024, 10, 1, 9), false, Prof(0));
    OuvreEcole();
    TPresencesRecues etat(false);
    for (int statut : {0, 1, 2, 3}) {
        TEleve *e = m_ecole->GetEleveById(Eleve(0));
        etat.Applique(statut, 9, *e, Professeur(), jour);
        TEleve *f = m_ecole->GetEleveById(Eleve(1));
        etat.Applique(statut, 2, *f, Professeur(), conge);
        etat.Applique(statut, 3, *f, Professeur(), conge);
        e->ReleaseAbsences();
        f->ReleaseAbsences();
        EXPECT_EQ(Lu(Eleve(0), jour, 9), QStringLiteral("-")) << statut;
        EXPECT_EQ(Lu(Eleve(0), jour, 8), QStringLiteral("1/-/T")) << statut;
        EXPECT_EQ(Lu(Eleve(1), conge, 2), QStringLiteral("1/-/T")) << statut;
        EXPECT_EQ(Lu(Eleve(1), conge, 3), QStringLiteral("-")) << statut;
    }
}

// The presences file as the platform writes it.
QByteArray PresFichier(const QList<QByteArray> &enregistrements, int nombre = -1)
{
    // A negative count, the default, writes the real number of records.
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presences record_count=\"" +
                   QByteArray::number(nombre < 0 ? enregistrements.size() : nombre) + "\">\n";
    for (const QByteArray &e : enregistrements)
        x += "<presence " + e + "/>\n";
    return x + "</presences>\n";
}

QByteArray PresEnregistrement(int eleve, const char *periode, const char *statut, const char *date, int login)
{
    // Period, status and date are passed as text so that a test can write values the reader must
    // refuse or skip, such as a date in the wrong format. The three strings go into one arg call,
    // which fills %2 to %4 in a single pass and leaves %5 to the login.
    return QStringLiteral("eleve=\"%1\" periode=\"%2\" statut=\"%3\" date=\"%4\" id_login=\"%5\" ")
        .arg(eleve)
        .arg(QString::fromLatin1(periode), QString::fromLatin1(statut), QString::fromLatin1(date))
        .arg(login)
        .toLatin1();
}

// Four records give three lines: the one for period 0 is dropped without a line. Status 7 from an
// unknown teacher is reported as "non traité" under "Inconnu", and an unknown pupil is reported by
// his id with an empty class.
TEST_F(PresencesRecuesTest, AFileGivesALinePerRecordAndIsArchived)
{
    const int inconnu = 987654;
    const QByteArray contenu = PresFichier({
        PresEnregistrement(Eleve(0), "2", "3", "2024-10-08", Prof(0)),
        PresEnregistrement(Eleve(0), "0", "3", "2024-10-08", Prof(0)),
        PresEnregistrement(Eleve(1), "3", "7", "2024-10-08", 424242),
        PresEnregistrement(inconnu, "4", "1", "2024-10-08", Prof(0)),
    });
    // The file lies in the synchronisation folder itself, where its archived copy is looked for at
    // the end.
    const QString chemin = m_moteur->GetDossierSynchro() + QStringLiteral("/choisi.xml");
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenu);
    f.close();
    QStringList lignes;
    IntegrePresences(*m_moteur, *m_ecole, chemin, lignes);
    // Names and classes are taken from the school, so the expected lines follow whatever the demo
    // data holds.
    const TEleve *a = m_ecole->GetEleveById(Eleve(0));
    const TEleve *b = m_ecole->GetEleveById(Eleve(1));
    const QString prof = Professeur()->GetFullName();
    EXPECT_EQ(lignes, (QStringList{
                          QStringLiteral("08/10/2024|2|%1|%2|%3|Absent|1")
                              .arg(prof, a->Classe->GetLibelle(), a->GetNomPrenom()),
                          QStringLiteral("08/10/2024|3|Inconnu|%1|%2|non traité|1")
                              .arg(b->Classe->GetLibelle(), b->GetNomPrenom()),
                          QStringLiteral("08/10/2024|4|%1||ID Eleve =%2|Eleve Inconnu|3").arg(prof).arg(inconnu),
                      }));
    EXPECT_EQ(Lu(Eleve(0), Jour(2024, 10, 8), 2), QStringLiteral("1/-/T"));
    // The line reported for status 7 has no counterpart in the register.
    EXPECT_EQ(Lu(Eleve(1), Jour(2024, 10, 8), 3), QStringLiteral("-"));
    // Archiving renames the file: choisi.xml is gone and exactly one choisi-*.xml stands in the
    // same folder.
    EXPECT_FALSE(QFile::exists(chemin));
    EXPECT_EQ(QDir(m_moteur->GetDossierSynchro()).entryList({QStringLiteral("choisi-*.xml")}).size(), 1);
}

class PresencesPlateformeTest : public PresencesRecuesTest
{
protected:
    // The file padded after its root to `taille` bytes.
    static QByteArray ALaTaille(const QByteArray &fichier, qint64 taille)
    {
        // An XML comment after the root element keeps the file well formed at any length. For a
        // file of 200 bytes and a target of 1000, x is 204 bytes after the opening mark, the
        // filling takes 793 and the closing mark 3. The target must exceed the file by at least 7
        // bytes, the length of the two marks.
        QByteArray x = fichier + "<!--";
        x += QByteArray(taille - x.size() - 3, 'x');
        return x + "-->";
    }
};

TEST_F(PresencesPlateformeTest, NothingOnThePlatformClosesTheStepOk)
{
    m_plateforme->Repond(QStringLiteral("download"), {200, Statut(200, "0")});
    // The list starts with an old line to show that the step empties it even when there is nothing
    // to receive.
    QStringList lignes{QStringLiteral("ancienne")};
    EXPECT_TRUE(RecoitPresences(*m_moteur, *m_ecole, lignes));
    EXPECT_TRUE(lignes.isEmpty());
    EXPECT_EQ(m_plateforme->Actions().last(), QStringLiteral("setstatut presences ok"));
    EXPECT_EQ(LignesLog().front().Message, QStringLiteral("Présences téléchargées"));
}

// The limit itself is already too large: a file of exactly kTaillePresencesMax bytes is refused
// and one byte less is accepted. Both files carry the same valid record, so an empty register
// after the refusal shows that no record was applied first.
TEST_F(PresencesPlateformeTest, TheSizeLimitRefusesBeforeAnyEntryIsTouched)
{
    const QByteArray fichier = PresFichier({PresEnregistrement(Eleve(0), "2", "3", "2024-10-08", Prof(0))});
    const struct
    {
        qint64 taille;
        bool accepte;
    } cas[] = {{kTaillePresencesMax, false}, {kTaillePresencesMax - 1, true}};
    for (const auto &c : cas) {
        // Each case gets a fresh environment, or the register and the log of the previous one
        // would be read again. GoogleTest's own SetUp before the test and TearDown after it keep
        // the calls paired.
        TearDown();
        SetUp();
        m_plateforme->Fichier(QStringLiteral("presences.xml"), ALaTaille(fichier, c.taille));
        QStringList lignes;
        EXPECT_EQ(RecoitPresences(*m_moteur, *m_ecole, lignes), c.accepte) << c.taille;
        EXPECT_EQ(Lu(Eleve(0), Jour(2024, 10, 8), 2), c.accepte ? QStringLiteral("1/-/T") : QStringLiteral("-"));
        EXPECT_EQ(m_plateforme->Actions().last(),
                  c.accepte ? QStringLiteral("setstatut presences ok") : QStringLiteral("setstatut presences nok"));
        if (!c.accepte) {
            EXPECT_TRUE(LignesLog().front().Message.endsWith(kMessagePresencesTropNombreuses));
            EXPECT_EQ(m_refus.size(), 1);
        }
    }
}

// Three failures at successive stages must each close the step with nok: a file that cannot be
// fetched, a body that is not well-formed XML, and well-formed XML whose date is written
// 08/10/2024 instead of 2024-10-08.
TEST_F(PresencesPlateformeTest, AFailedFetchOrAnUnreadableFileEndsNok)
{
    const struct
    {
        const char *cas;
        Reponse fichier;
        const char *debut;
    } cas[] = {
        {"absent", {404, "<html>introuvable</html>"}, "Le téléchargement du fichier a échoué"},
        {"illisible", {200, "<html>erreur"}, "Erreur lors de l'intégration des présences dans Quio. "},
        {"date", {200, PresFichier({PresEnregistrement(Eleve(0), "2", "3", "08/10/2024", Prof(0))})},
         "Erreur lors de l'intégration des présences dans Quio. "},
    };
    for (const auto &c : cas) {
        TearDown();
        SetUp();
        // The reply is set whole, status code and body, so that the 404 and the broken body can be
        // served at the file's own path.
        m_plateforme->Chemin("/data/xml/presences.xml", c.fichier);
        QStringList lignes;
        EXPECT_FALSE(RecoitPresences(*m_moteur, *m_ecole, lignes)) << c.cas;
        EXPECT_EQ(m_plateforme->Actions().last(), QStringLiteral("setstatut presences nok")) << c.cas;
        // Only the start of the message is compared, which leaves the details after it free.
        EXPECT_TRUE(LignesLog().front().Message.startsWith(QString::fromUtf8(c.debut))) << c.cas;
    }
}

} // namespace
