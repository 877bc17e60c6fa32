// The presence tablet on a small school file under a fixed clock: the period
// shown, the code cycle saved at each press, the class column, and what the
// window does with files and settings it cannot read.

#include "core/WorkstationSettings.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "kiosks/tablets/OffLineEcole.h"
#include "kiosks/tablets/OffLinePresences.h"
#include "kiosks/tablets/ui/Frm_PresenceTab.h"
#include "platform/TFileTable.h"
#include "shell/CadrePhoto.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// One pupil as the tests list them, with text kept as UTF-8 literals that EcritEcole decodes. A
// non-zero radie marks a struck-off pupil, who must not appear among the photo frames of the
// class.
struct PresenceTabEleve
{
    int id;
    const char *nom, *prenom, *classe;
    int annee;
    int radie;
};

// Encodes a plain 60 by 80 image in memory, so that PIX holds real JPEG bytes. The buffer writes
// straight into octets and has to be open before the image is saved to it.
QByteArray PresenceTabJpeg(QRgb couleur)
{
    QImage image(60, 80, QImage::Format_RGB32);
    image.fill(couleur);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "JPEG", kHorsLigneQualitePhoto);
    return octets;
}

// The school file as the main window leaves it: one record per pupil.
void EcritEcole(const QString &chemin, const std::vector<PresenceTabEleve> &eleves)
{
    TFileTable t;
    // The fields come first, since the SetValue calls below address them by name.
    AjouteChampsHorsLigne(t);
    for (const PresenceTabEleve &e : eleves) {
        t.Append();
        t.SetValue(QStringLiteral("ID"), e.id);
        t.SetValue(QStringLiteral("NOM"), QString::fromUtf8(e.nom));
        t.SetValue(QStringLiteral("PRENOM"), QString::fromUtf8(e.prenom));
        // The id differs from the label on purpose: class "1A" has the id "C-1A", so a panel
        // showing the id instead of the label fails the text checks.
        t.SetValue(QStringLiteral("CLASSEID"), QString(QStringLiteral("C-") + QString::fromUtf8(e.classe)));
        t.SetValue(QStringLiteral("CLASSELIB"), QString::fromUtf8(e.classe));
        t.SetValue(QStringLiteral("ANNEE"), e.annee);
        t.SetValue(QStringLiteral("RADIE"), e.radie);
        // Pupil 1 alone gets a picture. The cycle test relies on it when it requires a non-null
        // bitmap for ZOLA.
        if (e.id == 1)
            t.SetValue(QStringLiteral("PIX"), PresenceTabJpeg(qRgb(200, 30, 30)));
        t.Post();
    }
    t.SaveToFile(chemin);
}

// SetUp writes the settings and the school file, a test then fixes the clock with A and opens the
// window with Ouvre, in that order, because the start reads all three. The clock and the registry
// key outlive a test, so TearDown puts both back.
class PresenceTab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three period starts: 08:24 is before the first, 08:25 is already in period 1, and 09:20
        // and 10:00 both fall in period 2.
        Reglages({"08:25", "09:15", "10:20"});
        ecole = dossier.filePath(QStringLiteral("horsligne.qio"));
        presences = dossier.filePath(QStringLiteral("presences.qio"));
        // The records are deliberately out of order: ZOLA precedes ALBERT and year 2 runs from 2F
        // down to 2A, so the sorted frames and panels come from the window. Year 2 has six
        // classes, one more than the five that fit a page at 400 pixels.
        EcritEcole(ecole, {{1, "ZOLA", "Émile", "1A", 1, 0},
                           {2, "ALBERT", "Anne", "1A", 1, 0},
                           {3, "PARTI", "Paul", "1A", 1, 1},
                           {4, "BRUN", "Bob", "1B", 1, 0},
                           {5, "DUPONT", "Dora", "2F", 2, 0},
                           {6, "EVRARD", "Eve", "2E", 2, 0},
                           {7, "FAUX", "Fanny", "2D", 2, 0},
                           {8, "GILLE", "Gus", "2C", 2, 0},
                           {9, "HENRI", "Hugo", "2B", 2, 0},
                           {10, "IVES", "Inès", "2A", 2, 0}});
    }
    void TearDown() override
    {
        Clock::Reset();
        auto cle = UserRegistryKey();
        cle->clear();
        cle->sync();
    }

    // Clears the key before writing, so that a value left by an earlier case, such as 45 periods,
    // cannot reach the next one.
    static void Reglages(const QStringList &heures)
    {
        auto cle = UserRegistryKey();
        cle->clear();
        cle->sync();
        EcritReglagesPeriodes(heures);
        WriteRegistryInteger(kHorsLigneAnnee, 2024);
    }
    // Fixes the clock on Monday 7 October 2024 at the given time, with zero seconds; the date
    // labels and the DATE of saved records are checked against that day.
    static void A(int h, int m) { Clock::SetFixed(TDateTime::EncodeDateTime(2024, 10, 7, h, m, 0)); }

    // A started window of that height (the class column pages by it).
    std::unique_ptr<TFrmPresenceTab> Ouvre(int hauteur = 700)
    {
        auto f = std::make_unique<TFrmPresenceTab>();
        // Size and display come before the start, and the pending events are handled in between,
        // so the class column pages by the real height.
        f->resize(1100, hauteur);
        f->show();
        QCoreApplication::processEvents();
        // An EXPECT, because ASSERT cannot be used in a function that returns a value. The window
        // is handed back even when the start failed.
        EXPECT_TRUE(f->Start(ecole, presences)) << f->Erreur().toStdString();
        return f;
    }
    // Finds a panel by its exact text and gives null when none bears it. Tests go by text because
    // paging changes which class stands at a given index.
    static QPushButton *Panneau(const QList<QPushButton *> &panneaux, const QString &texte)
    {
        for (QPushButton *p : panneaux)
            if (p->text() == texte)
                return p;
        return nullptr;
    }
    static QStringList Textes(const QList<QPushButton *> &panneaux)
    {
        QStringList t;
        for (QPushButton *p : panneaux)
            t << p->text();
        return t;
    }
    // The year has to be pressed first, since the class panels are those of the chosen year.
    // Returning void is what allows the ASSERTs; a failed one leaves this helper, not the calling
    // test.
    static void OuvreClasse(TFrmPresenceTab &f, int annee, const QString &classe)
    {
        QPushButton *a = Panneau(f.PanneauxAnnees(), LibelleAnneeHorsLigne(annee));
        ASSERT_NE(a, nullptr);
        a->click();
        QPushButton *c = Panneau(f.PanneauxClasses(), classe);
        ASSERT_NE(c, nullptr);
        c->click();
    }
    // A hidden band reads as an empty string, so text left in a band that is no longer visible
    // does not count as shown.
    static QString Bande(const TCadrePhoto *c) { return c->StatusVisible() ? c->Status() : QString(); }

    QTemporaryDir dossier;
    QString ecole, presences;
};

// Before 08:25 no period has begun and the clock's period is 0, yet the selection stays at 1. The
// label is navy while the selected period is not the clock's, and green once the two agree.
TEST_F(PresenceTab, BeforeTheFirstPeriodTheFirstIsShownInNavy)
{
    A(8, 24);
    auto f = Ouvre();
    EXPECT_EQ(f->PeriodeCourante(), 0);
    EXPECT_EQ(f->PeriodeSelectionnee(), 1);
    EXPECT_EQ(f->lblPeriode->text(), QStringLiteral("1re heure"));
    EXPECT_EQ(f->lblPeriode->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_EQ(f->lblJourNom->text(), QStringLiteral("Lundi"));
    EXPECT_EQ(f->lblJour->text(), QStringLiteral("7"));
    EXPECT_EQ(f->lblMois->text(), QStringLiteral("Octobre"));
    EXPECT_EQ(f->lblAnnee->text(), QStringLiteral("2024"));
    EXPECT_EQ(f->lblHeure->text(), QStringLiteral("08:24:00"));
    // The clock reaches the period: the label turns green.
    A(8, 25);
    // The tick is called by hand, so the test does not wait for the real timer.
    f->Timer1Timer();
    EXPECT_EQ(f->PeriodeCourante(), 1);
    EXPECT_EQ(f->lblPeriode->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_TRUE(QFile::exists(presences)); // created empty at the start
}

// The selection is held between 1 and the clock's period. At 09:20 that is 1 to 2: plus stays on
// 2, minus goes to 1, a second minus stays there, and plus returns to 2.
TEST_F(PresenceTab, TheTeacherCannotGoPastTheClocksPeriod)
{
    A(9, 20);
    auto f = Ouvre();
    EXPECT_EQ(f->PeriodeCourante(), 2);
    EXPECT_EQ(f->PeriodeSelectionnee(), 2);
    f->btnPlus->click();
    EXPECT_EQ(f->PeriodeSelectionnee(), 2);
    EXPECT_EQ(f->lblPeriode->text(), QStringLiteral("2e heure"));
    f->btnMoins->click();
    EXPECT_EQ(f->PeriodeSelectionnee(), 1);
    EXPECT_EQ(f->lblPeriode->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    f->btnMoins->click();
    EXPECT_EQ(f->PeriodeSelectionnee(), 1);
    f->btnPlus->click();
    EXPECT_EQ(f->PeriodeSelectionnee(), 2);
}

TEST_F(PresenceTab, FourPressesCycleTheBandAndEachIsSaved)
{
    A(9, 20);
    auto f = Ouvre();
    OuvreClasse(*f, 1, QStringLiteral("1A"));
    ASSERT_EQ(f->Cadres().size(), 2); // the struck-off pupil is not shown
    // Frames are in name order, so ALBERT is at 0 and ZOLA at 1 although ZOLA was written first.
    TCadrePhoto *zola = f->Cadres().at(1);
    EXPECT_EQ(zola->Caption(), QStringLiteral("ZOLA"));
    EXPECT_FALSE(zola->Bitmap().isNull());
    const struct
    {
        const char *bande;
        QColor couleur;
        int code;
    } etapes[] = {{"Présent", QColor(146, 177, 237), kPresencePresent},
                  {"Absent", QColor(215, 0, 0), kPresenceAbsent},
                  {"Retard", QColor(198, 0, 0), kPresenceRetard},
                  {"", QColor(), kPresenceAucune}};
    for (const auto &e : etapes) {
        SCOPED_TRACE(e.bande);
        f->SetAbsenceOffLine(zola);
        EXPECT_EQ(Bande(zola), QString::fromUtf8(e.bande));
        // The last step removes the band, which leaves no colour to compare.
        if (e.couleur.isValid())
            EXPECT_EQ(zola->StatusColor(), e.couleur);
        // Saved at once: the file read again holds the pupil's one record.
        const TOffLineAllPresences relue(presences);
        // One record through all four presses: the code is changed in place, and the fourth press
        // keeps the record with kPresenceAucune instead of deleting it.
        ASSERT_EQ(relue.Count(), 1);
        EXPECT_EQ(relue.Get(0)->ELEVEID, 1);
        EXPECT_EQ(relue.Get(0)->PERIODE, 2);
        EXPECT_EQ(relue.Get(0)->DATE, TDateTime::EncodeDate(2024, 10, 7));
        EXPECT_EQ(relue.Get(0)->Code, e.code);
    }
}

// The first press is saved as Présent. The second would give Absent, but its write fails, so both
// the band and the record in memory must still say Présent.
TEST_F(PresenceTab, APressTheFileCannotKeepIsNotShown)
{
    A(9, 20);
    auto f = Ouvre();
    OuvreClasse(*f, 1, QStringLiteral("1A"));
    TCadrePhoto *albert = f->Cadres().at(0);
    f->SetAbsenceOffLine(albert);
    // The file's place taken by a folder: the next write cannot land.
    QFile::remove(presences);
    // The file is removed first because a folder cannot be made where a file stands. The inner
    // folder keeps presences.qio from being empty, so it cannot simply be replaced by a file.
    QDir().mkpath(presences + QStringLiteral("/occupe"));
    // The responder has to exist before the press, which opens the message box during the call.
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    f->SetAbsenceOffLine(albert);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_TRUE(boites.Shown().at(0).text.contains(QStringLiteral("« presences.qio » n'a pas pu être écrit")))
        << boites.Shown().at(0).text.toStdString();
    EXPECT_TRUE(boites.Shown().at(0).text.endsWith(QStringLiteral("La présence n'a pas été enregistrée.")));
    EXPECT_EQ(Bande(albert), QStringLiteral("Présent"));
    EXPECT_EQ(f->Presences()->Find(2, 2, TDateTime::EncodeDate(2024, 10, 7))->Code, kPresencePresent);
}

// A presence belongs to a pupil, a period and a day. Absent in period 2 leaves period 1 blank,
// where the cycle starts again at Présent, and coming back to period 2 finds Absent untouched.
TEST_F(PresenceTab, APresenceOfOnePeriodDoesNotShowInAnother)
{
    A(9, 20);
    auto f = Ouvre();
    OuvreClasse(*f, 1, QStringLiteral("1A"));
    TCadrePhoto *albert = f->Cadres().at(0);
    f->SetAbsenceOffLine(albert);
    f->SetAbsenceOffLine(albert);
    EXPECT_EQ(Bande(albert), QStringLiteral("Absent"));
    f->btnMoins->click();
    EXPECT_EQ(Bande(albert), QString());
    f->SetAbsenceOffLine(albert);
    EXPECT_EQ(Bande(albert), QStringLiteral("Présent"));
    f->btnPlus->click();
    EXPECT_EQ(Bande(albert), QStringLiteral("Absent"));

    // A window started again reads the file: the bands come back.
    f.reset();
    auto g = Ouvre();
    OuvreClasse(*g, 1, QStringLiteral("1A"));
    EXPECT_EQ(Bande(g->Cadres().at(0)), QStringLiteral("Absent"));
    // Two records for three presses: period 2 was pressed twice on one record, period 1 once on
    // another.
    EXPECT_EQ(g->Presences()->Count(), 2);
}

// The second press falls two minutes later but on Tuesday the 8th. It must add a new record
// starting at Présent, not move Monday's record on to Absent.
TEST_F(PresenceTab, PressesPastMidnightGoToTheDayOfThePress)
{
    Clock::SetFixed(TDateTime::EncodeDateTime(2024, 10, 7, 23, 59, 0));
    auto f = Ouvre();
    OuvreClasse(*f, 1, QStringLiteral("1B"));
    TCadrePhoto *brun = f->Cadres().at(0);
    f->SetAbsenceOffLine(brun);
    Clock::SetFixed(TDateTime::EncodeDateTime(2024, 10, 8, 0, 1, 0));
    // No tick yet: the press itself takes the new day.
    f->SetAbsenceOffLine(brun);
    EXPECT_EQ(f->DateSaisie(), TDateTime::EncodeDate(2024, 10, 8));
    EXPECT_EQ(f->lblJourNom->text(), QStringLiteral("Mardi"));
    const TOffLineAllPresences relue(presences);
    ASSERT_EQ(relue.Count(), 2);
    EXPECT_EQ(relue.Get(1)->DATE, TDateTime::EncodeDate(2024, 10, 8));
    EXPECT_EQ(relue.Get(1)->Code, kPresencePresent);
}

TEST_F(PresenceTab, YearsThenClassesPagedWithTheBackPanelFirst)
{
    A(10, 0);
    // 400 pixels: five classes a page between the two bars.
    auto f = Ouvre(400);
    EXPECT_EQ(Textes(f->PanneauxAnnees()), (QStringList{"1re année", "2e année"}));
    EXPECT_EQ(f->PanneauxAnnees().at(0)->geometry(), QRect(7, 7, 150, 45));
    // Panels are 45 high with a gap of 7, so the second starts at 7 + 45 + 7 = 59.
    EXPECT_EQ(f->PanneauxAnnees().at(1)->geometry(), QRect(7, 59, 150, 45));

    Panneau(f->PanneauxAnnees(), QStringLiteral("1re année"))->click();
    EXPECT_FALSE(f->panHaut->isVisible()); // two classes: no bars
    EXPECT_EQ(Textes(f->PanneauxClasses()), (QStringList{"Retour à la liste des années", "1A", "1B"}));
    f->PanneauxClasses().at(0)->click();
    EXPECT_TRUE(f->panAnnees->isVisible());
    EXPECT_FALSE(f->panClasses->isVisible());

    Panneau(f->PanneauxAnnees(), QStringLiteral("2e année"))->click();
    EXPECT_TRUE(f->panHaut->isVisible());
    EXPECT_TRUE(f->panBas->isVisible());
    // The back panel comes on top of the five classes of the page, which makes six panels; page 2
    // has the back panel again and the one class left.
    EXPECT_EQ(Textes(f->PanneauxClasses()), (QStringList{"Retour à la liste des années", "2A", "2B", "2C", "2D", "2E"}));
    EXPECT_TRUE(f->btnDown->isEnabled());
    EXPECT_FALSE(f->btnUp->isEnabled());
    f->btnDown->click();
    EXPECT_EQ(f->Page(), 2);
    EXPECT_EQ(Textes(f->PanneauxClasses()), (QStringList{"Retour à la liste des années", "2F"}));
    EXPECT_FALSE(f->btnDown->isEnabled());
    EXPECT_TRUE(f->btnUp->isEnabled());
    Panneau(f->PanneauxClasses(), QStringLiteral("2F"))->click();
    // The panel is looked up again after the press, so the check does not depend on the pressed
    // button still existing.
    EXPECT_TRUE(Panneau(f->PanneauxClasses(), QStringLiteral("2F"))->font().bold());
    ASSERT_EQ(f->Cadres().size(), 1);
    EXPECT_EQ(f->Cadres().at(0)->Caption(), QStringLiteral("DUPONT"));
    f->btnUp->click();
    EXPECT_EQ(f->Page(), 1);
    EXPECT_EQ(f->PanneauxClasses().size(), 6);

    // Taller: page 1 again, every class on it.
    f->resize(1100, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(f->Page(), 1);
    // The back panel plus all six classes. With no second page left, the down button is disabled.
    EXPECT_EQ(f->PanneauxClasses().size(), 7);
    EXPECT_FALSE(f->btnDown->isEnabled());
}

// In each case the start must return false, show one box naming the culprit, repeat the error in
// the window and leave the year list empty.
TEST_F(PresenceTab, FilesAndSettingsItCannotReadStopTheStartNamingThem)
{
    A(9, 0);
    struct Cas
    {
        const char *nom;
        std::function<void()> prepare;
        const char *attendu;
    };
    const Cas cas[] = {
        {"school file missing", [&] { QFile::remove(ecole); }, "« horsligne.qio » est introuvable"},
        {"school file torn",
         [&] {
             // The file stays in place but is cut to a third of its size, so it is found and then
             // fails to read.
             QFile f(ecole);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.resize(f.size() / 3);
         },
         "horsligne.qio"},
        {"presences of another program",
         [&] {
             // A well-formed table holding the school file's fields, saved where the presences are
             // expected: it fails on its content, not on its format.
             TFileTable t;
             AjouteChampsHorsLigne(t);
             t.SaveToFile(presences);
         },
         "« presences.qio »"},
        {"periods out of range", [&] { WriteRegistryInteger(kReglageNbPeriodes, 45); },
         "« QUIO_NB_PERIODES » du poste vaut 45"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Called again by hand because the cases share one fixture: it restores the settings and
        // the school file that the previous case damaged.
        SetUp();
        QFile::remove(presences);
        c.prepare();
        // Taken after the preparation, since one case puts a presences file there itself. It is
        // true for that case and false for the other three, where a failed start must not create
        // the file.
        const bool avaitPresences = QFile::exists(presences);
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        TFrmPresenceTab f;
        f.resize(900, 600);
        f.show();
        EXPECT_FALSE(f.Start(ecole, presences));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_TRUE(boites.Shown().at(0).text.contains(QString::fromUtf8(c.attendu)))
            << boites.Shown().at(0).text.toStdString();
        EXPECT_EQ(f.lblChargement->text(), f.Erreur());
        EXPECT_FALSE(f.panDate->isVisible());
        EXPECT_TRUE(f.PanneauxAnnees().isEmpty());
        // Nothing to press, nothing written over.
        EXPECT_EQ(QFile::exists(presences), avaitPresences);
    }
}

} // namespace
