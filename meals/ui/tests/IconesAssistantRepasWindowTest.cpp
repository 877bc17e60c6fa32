// The meal-type wizard's pictures when none is stored: the server that cannot
// be reached is told once and the wizard goes on, a folder the user picks
// gives its pictures, and a damaged picture in it is refused with the rest.
#include "core/base/Messages.h"
#include "core/Database.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "kiosks/KiosksSchema.h"
#include "meals/CatalogueRepas.h"
#include "meals/ImagesRepas.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "meals/ui/Frm_AssistantRepas.h"
#include "platform/ui/WizardPages.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>

namespace iconesassistantrepastest {

struct SchemasIcones
{
    SchemasIcones() { RegisterKiosksSchema(); }
};

// A one-colour picture file of the folder.
void EcritPng(const QTemporaryDir &dossier, const char *nom, QRgb couleur)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(couleur);
    ASSERT_TRUE(image.save(dossier.filePath(QString::fromLatin1(nom)), "PNG"));
}

class IconesAssistantRepas : private SchemasIcones, public RepasAnneeDb
{
protected:
    IconesAssistantRepas() : sauveUser(CurrentUser)
    {
        CurrentUser = UtilisateurTousDroits();
        sauveChoix = ChoixDossierIconesRepas();
        ChoixDossierIconesRepas() = [this](QWidget *) { return dossier.path(); };
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM REPAS_IMAGE"));
    }
    ~IconesAssistantRepas() override
    {
        ChoixDossierIconesRepas() = sauveChoix;
        QSettings().remove(QStringLiteral("Deploiement/ServeurMiseAJour"));
        CurrentUser = sauveUser;
    }

    void Ecrit(const char *nom, const QByteArray &bytes) const
    {
        QFile f(dossier.filePath(QString::fromLatin1(nom)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    static QStringList Boutons(const TFrmAssistantRepas &w)
    {
        QStringList noms;
        for (const QToolButton *b : w.btnIcones)
            noms << b->objectName();
        return noms;
    }

    static int Images() { return FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_IMAGE")).toInt(); }

    TUser sauveUser;
    std::function<QString(QWidget *)> sauveChoix;
    QTemporaryDir dossier;
};

// No server set, or one that refuses the connection: one message at the
// opening, no picture; the folder then gives its two pictures, without
// another message, and one of them can be chosen and kept.
TEST_F(IconesAssistantRepas, ServerUnreachableToldOnceFolderStillGivesPictures)
{
    EcritPng(dossier, "Repas4.png", qRgb(255, 0, 0));
    EcritPng(dossier, "Repas9.png", qRgb(0, 0, 255));
    Ecrit("Lisezmoi.txt", "pas une image");
    for (const char *serveur : {"", "https://127.0.0.1:1"}) {
        SCOPED_TRACE(serveur);
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM REPAS_IMAGE"));
        QSettings().setValue(QStringLiteral("Deploiement/ServeurMiseAJour"), QString::fromLatin1(serveur));
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        TFrmAssistantRepas w;
        w.Prepare(TSaisieTypeRepas{});
        w.show();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Erreur lors du téléchargement des icônes"));
        EXPECT_TRUE(w.btnIcones.empty());
        w.Pages->ShowPage(QStringLiteral("Icone"), true);
        ASSERT_TRUE(w.btnDossierIcones->isVisible());
        ASSERT_TRUE(w.btnDossierIcones->isEnabled());

        w.btnDossierIcones->click();
        EXPECT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(Boutons(w), (QStringList{"btnIcone4", "btnIcone9"}));
        EXPECT_EQ(Images(), 2);
        ASSERT_EQ(w.btnIcones.size(), 2u);
        EXPECT_FALSE(w.btnIcones[1]->icon().isNull());
        w.btnIcones[1]->click();
        EXPECT_EQ(w.Icone(), 9);
        EXPECT_FALSE(w.imgIconeActuelle->pixmap().isNull());
        EXPECT_EQ(w.Saisie().Icone, 9);
        EXPECT_TRUE(w.isVisible());
    }
}

// A picture cut short, or text named as a picture: the folder is refused
// whole with the file's name, the pictures stored before stay offered.
TEST_F(IconesAssistantRepas, DamagedPictureInTheFolderRefused)
{
    QTemporaryDir stock;
    EcritPng(stock, "Repas1.png", qRgb(0, 255, 0));
    TRepasImageDistributor avant;
    avant.ImportFolder(stock.path());
    ASSERT_EQ(Images(), 1);
    EcritPng(dossier, "Repas5.png", qRgb(255, 255, 0));
    QFile lu(dossier.filePath(QStringLiteral("Repas5.png")));
    ASSERT_TRUE(lu.open(QIODevice::ReadOnly));
    const QByteArray png = lu.readAll();
    lu.close();
    ASSERT_TRUE(IsPngRepasValide(png));
    const struct
    {
        const char *cas;
        QByteArray bytes;
    } cas[] = {{"tronquée", png.left(png.size() / 2)}, {"texte", "Ceci n'est pas une image"}};
    EcritPng(dossier, "Repas3.png", qRgb(255, 0, 255));
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        Ecrit("Repas5.png", c.bytes);
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        TFrmAssistantRepas w;
        w.Prepare(TSaisieTypeRepas{});
        w.show();
        EXPECT_TRUE(boites.Shown().isEmpty());
        EXPECT_EQ(Boutons(w), QStringList{"btnIcone1"});
        w.btnDossierIcones->click();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_TRUE(boites.Shown()[0].text.contains(QStringLiteral("\"Repas5.png\" n'est pas une image PNG")))
            << boites.Shown()[0].text.toStdString();
        EXPECT_EQ(Boutons(w), QStringList{"btnIcone1"});
        EXPECT_EQ(Images(), 1);
    }
}

} // namespace iconesassistantrepastest
