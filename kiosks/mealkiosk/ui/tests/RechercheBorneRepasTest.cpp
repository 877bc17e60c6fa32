// The meal kiosk's search pages touched on the small demo school: a pupil
// found by level, year, class and photo, a staff member by type and photo,
// each then served as a card would be; the staff search refused offline.
#include "kiosks/mealkiosk/ui/Frm_BorneRepas.h"

#include "kiosks/KiosksSchema.h"
#include "kiosks/ui/PagesBoutons.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "shell/ButtonEx.h"
#include "shell/CadrePhoto.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The fixture lists this base ahead of RepasAnneeDb, so the kiosk tables are registered before the
// database base is constructed. Keep that order.
struct RchFenKiosquesDabord
{
    RchFenKiosquesDabord() { RegisterKiosksSchema(); }
};

// A face drawn for the screenshot: each pupil's own colour.
QByteArray RchFenVisage(int n)
{
    QImage image(120, 150, QImage::Format_RGB32);
    // The hue is taken modulo 360: face 0 gets 0, face 1 gets 47, face 8 gets 376 - 360 = 16. As
    // 47 shares no factor with 360, hues repeat only after 360 faces. The 83 used below works the
    // same way.
    image.fill(QColor::fromHsv((n * 47) % 360, 90, 230));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(240, 200, 170));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(30, 25, 60, 75));
    p.setBrush(QColor::fromHsv((n * 83) % 360, 160, 120));
    // Reaches down to 165 on an image 150 high, so the lower rounded corners fall outside the
    // picture.
    p.drawRoundedRect(QRectF(15, 105, 90, 60), 20, 20);
    // Drawing is finished before the image is encoded; a painter should no longer be active on an
    // image that is being saved.
    p.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // The buffer writes straight into jpeg, and it has to be open before save can write to it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return jpeg;
}

// Prepares one class whose present pupils all have a photo, and keeps what the tests need to reach
// it by touch: the level, the class key and one pupil's id. Each test then writes its settings,
// opens the window and walks through the pages.
class RechercheBorneFenetre : private RchFenKiosquesDabord, public RepasAnneeDb
{
protected:
    RechercheBorneFenetre()
    {
        GlobalParams.REPA_LIMIT = -1000;
        GlobalParams.CODE_BORNE = 0;
        GlobalParams.FLG_TARIF = false;
        Execute(QStringLiteral("UPDATE REPAS_TYPE SET FLG_RESTO = 1, FLG_EXTERNE = 1, FLG_INTERNE = 1, "
                               "FLG_FACTURER = 1, FLG_PERSONNEL = 1"));
        auto ecole = LoadYear();
        eleve = PupilOfClass(*ecole, '1');
        // An ASSERT cannot be used in a constructor, as it returns a value-less statement that
        // constructors do not accept from the macro. The failure is recorded and the constructor
        // left by hand, with the key empty and the level at 0.
        EXPECT_NE(eleve, nullptr);
        if (!eleve)
            return;
        // Copied by value while the year is still loaded; the pupil and the class belong to it.
        cle = eleve->Classe->CleClasse;
        niveau = eleve->Classe->Niveau;
        eleveId = eleve->ELEVE_ID;
        const TClasse *classe = eleve->Classe;
        for (int i = 0; i < classe->NbEleves(); ++i)
            if (const TEleve *e = classe->GetEleve(i); e && !e->FlgSortie) {
                // Pupils who have left get neither a photo nor an entry here, so the size of this
                // set is the number of frames the photo page has to show.
                presents.insert(e->ELEVE_ID);
                TQuery q(DataModule1->DBItm);
                q.SQL().Add(QStringLiteral(
                    "INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO, DATE_MODIF) VALUES (:i, :p, :d)"));
                q.ParamByName(QStringLiteral("i")).SetAsInteger(e->ELEVE_ID);
                // The pupil's place in the class picks the colours, so neighbours on the page look
                // different.
                q.ParamByName(QStringLiteral("p")).SetAsBytes(RchFenVisage(i));
                q.ParamByName(QStringLiteral("d")).SetAsDateTime(Day(2024, 9, 2));
                q.ExecSQL();
            }
        eleve = nullptr; // the year is freed with `ecole`
    }

    static void Execute(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.ExecSQL();
    }

    // Mode 0 serves the meal named by TypeRepas as soon as the person is confirmed; Mode 1 goes
    // through the page "Sélection repas" first. The file is closed on return, before the window
    // opens.
    void Settings(int mode)
    {
        QFile f(dir.path() + QStringLiteral("/ParametreRepas.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("Mode=%1\r\nTypeRepas=%2\r\nLibelleRepas=Repas chaud\r\n")
                    .arg(mode)
                    .arg(repas.id)
                    .toLatin1());
    }

    std::unique_ptr<TFrmBorneRepas> Ouvre(bool offline = false)
    {
        auto w = std::make_unique<TFrmBorneRepas>(dir.path());
        w->resize(1280, 800);
        w->show();
        EXPECT_TRUE(w->StartKiosk(offline)) << w->StartMessage().toStdString();
        return w;
    }

    static TButtonEx *Bouton(TFrmBorneRepas &w, const QString &caption)
    {
        // Looks only at the notebook's current page, so a button with the same caption on another
        // page is not taken. The first visible match wins.
        for (TButtonEx *b : w.Notebook->currentWidget()->findChildren<TButtonEx *>())
            if (b->Caption() == caption && b->isVisible())
                return b;
        // Records the failure without stopping, since a function that returns a pointer cannot use
        // ASSERT. The caller then gets null and skips its click.
        ADD_FAILURE() << "no button " << caption.toStdString() << " on "
                      << w.CurrentPageCaption().toStdString();
        return nullptr;
    }
    static void Touche(TFrmBorneRepas &w, const QString &caption)
    {
        if (TButtonEx *b = Bouton(w, caption))
            QTest::mouseClick(b, Qt::LeftButton);
    }
    // Checks only that the button is visible. A disabled one ignores the click, so the tests check
    // isEnabled themselves where it matters.
    static void Touche(TButtonEx *b)
    {
        ASSERT_TRUE(b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // From the home page to the photos of the pupil's class.
    void VersLaClasse(TFrmBorneRepas &w)
    {
        // Each page is checked before the next press, so a wrong turn is reported where it
        // happens. The ASSERT lines leave only this helper, not the test that called it.
        Touche(w, QStringLiteral("Rechercher"));
        EXPECT_EQ(w.CurrentPageCaption(), QStringLiteral("Recherche"));
        Touche(w, QStringLiteral("Elèves"));
        EXPECT_EQ(w.CurrentPageCaption(), QStringLiteral("Recherche enseignement"));
        Touche(w, QStringLiteral("Secondaire"));
        ASSERT_EQ(w.CurrentPageCaption(), QStringLiteral("Recherche année"));
        ASSERT_EQ(w.panAnnee->Boutons().size(), 7);
        // Levels count from 1 and buttons from 0: level 1 is button 0 and level 7 is button 6, the
        // last of the seven checked above.
        Touche(w.panAnnee->Boutons().at(niveau - 1));
        ASSERT_EQ(w.CurrentPageCaption(), QStringLiteral("Recherche classe"));
        TButtonEx *classe = nullptr;
        for (TButtonEx *b : w.panClasse->Boutons())
            if (b->property("Hint").toString() == cle)
                classe = b;
        ASSERT_NE(classe, nullptr);
        EXPECT_EQ(classe->size(), QSize(100, 100));
        Touche(classe);
        ASSERT_EQ(w.CurrentPageCaption(), QStringLiteral("Recherche élève"));
    }

    QTemporaryDir dir;
    // Filled only while the constructor runs and null afterwards; tests work with eleveId, cle and
    // niveau.
    TEleve *eleve = nullptr;
    QString cle;
    int niveau = 0;
    int eleveId = 0;
    QSet<int> presents;
};

TEST_F(RechercheBorneFenetre, APupilFoundByTouchIsServed)
{
    Settings(0);
    auto w = Ouvre();
    VersLaClasse(*w);
    const QList<TCadrePhoto *> cadres = w->panEleve->Cadres();
    ASSERT_EQ(cadres.size(), presents.size());
    EXPECT_FALSE(w->btnHaut->isVisible());
    EXPECT_FALSE(w->btnValideRecherche->isEnabled());
    int choisi = -1;
    for (int i = 0; i < cadres.size(); ++i) {
        EXPECT_FALSE(cadres.at(i)->Bitmap().isNull());
        // The controller's photos and the page's frames are read as parallel lists: the index that
        // finds the pupil in one is the frame to click in the other.
        if (w->Controleur().Recherche().Photos.at(i).Eleve->Id == eleveId)
            choisi = i;
    }
    ASSERT_GE(choisi, 0);
    QTest::mouseClick(cadres.at(choisi), Qt::LeftButton);
    // Lets work queued by the click run. The frames are then fetched again, so the checks do not
    // rest on pointers taken before the selection.
    QCoreApplication::processEvents();
    const QList<TCadrePhoto *> apres = w->panEleve->Cadres();
    ASSERT_EQ(apres.size(), presents.size());
    EXPECT_TRUE(apres.at(choisi)->StatusVisible());
    EXPECT_EQ(apres.at(choisi)->Status(), QStringLiteral("Sélectionné"));
    EXPECT_TRUE(w->btnValideRecherche->isEnabled());
    EXPECT_TRUE(w->lblClasseEleve->text().startsWith(QStringLiteral("Classe: ")));

    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmBorneRepas_RechercheEleve.png")));

    Touche(w->btnValideRecherche);
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
    // The fixture's fixed day. In Mode 0 confirming the pupil is enough, so one meal of the type
    // set in the file is already stored.
    const QList<StoredMeal> rows = Stored(false, eleveId, Day(2025, 1, 15));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().typeId, repas.id);
}

// Mode 1 puts the meal page between the photos and the serving. Going back from it has to keep the
// selection, hence the button that is still enabled, and "Annuler" then leads home.
TEST_F(RechercheBorneFenetre, TheMealPageGoesBackToThePhotos)
{
    Settings(1);
    auto w = Ouvre();
    VersLaClasse(*w);
    QTest::mouseClick(w->panEleve->Cadres().first(), Qt::LeftButton);
    Touche(w->btnValideRecherche);
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Sélection repas"));
    Touche(*w, QStringLiteral("Précédent"));
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Recherche élève"));
    EXPECT_TRUE(w->btnValideRecherche->isEnabled());
    Touche(*w, QStringLiteral("Annuler"));
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
    EXPECT_TRUE(Stored(false, eleveId, Day(2025, 1, 15)).isEmpty());
}

TEST_F(RechercheBorneFenetre, AStaffMemberFoundByTouchIsServed)
{
    Settings(0);
    auto w = Ouvre();
    Touche(*w, QStringLiteral("Rechercher"));
    Touche(*w, QStringLiteral("Personnels"));
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Recherche Type personnel"));
    const QList<TButtonEx *> types = w->panRechercheTypePersonnel->Boutons();
    ASSERT_FALSE(types.isEmpty());
    Touche(types.first());
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Recherche personnel"));
    ASSERT_FALSE(w->panPersonnel->Cadres().isEmpty());
    EXPECT_FALSE(w->btnValiderPersonnel->isEnabled());
    QTest::mouseClick(w->panPersonnel->Cadres().first(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->Controleur().CurrentStaff());
    // Taken before "Valider", while the person is still the current one; the stored meal is looked
    // up with it afterwards. The check above keeps a null person from being read.
    const int id = w->Controleur().CurrentStaff()->Id;
    EXPECT_TRUE(w->panPersonnel->Cadres().first()->StatusVisible());
    Touche(w->btnValiderPersonnel);
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
    // True selects the staff meals here, where the pupil tests pass false.
    EXPECT_EQ(Stored(true, id, Day(2025, 1, 15)).size(), 1);
}

TEST_F(RechercheBorneFenetre, OfflineTheStaffSearchIsRefusedAndThePupilsRemain)
{
    Settings(0);
    // The first window is destroyed at once, so it is gone before the second one starts offline on
    // the same folder.
    Ouvre().reset(); // the cache files of an online start
    auto w = Ouvre(true);
    ASSERT_TRUE(w->Controleur().Offline());
    Touche(*w, QStringLiteral("Rechercher"));
    Touche(*w, QStringLiteral("Personnels"));
    // The refusal leaves the page as it was, so the pupils' button is still there for the next
    // press.
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Recherche"));
    EXPECT_TRUE(w->lblMessage->isVisible());
    EXPECT_EQ(w->lblMessage->text(),
              QStringLiteral("Cette fonction n'est pas encore disponible en mode hors connexion"));
    // The pupils are found as online, from the cache.
    Touche(*w, QStringLiteral("Elèves"));
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Recherche enseignement"));
}

} // namespace
