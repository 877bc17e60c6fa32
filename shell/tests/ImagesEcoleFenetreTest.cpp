// The logo and the signature on the Documents page of the school parameters:
// chosen in a file dialog and stored at once, a refused file told and the
// stored picture kept, removed after a confirmation.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/ImagesEcole.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "shell/Frm_Param.h"
#include "shell/tests/ChoixFichier.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <optional>

namespace {

// A user of the office with the change right and the Etablissement module only.
TUser Secretaire()
{
    // The mask is assigned, not combined, so the module bits of the base user are dropped while
    // its other fields stay. The 1 is widened before the shift so that the shift is done in 64
    // bits.
    TUser u = UtilisateurTousDroits();
    u.Autorisation = qint64(1) << ModuleDroit::Etablissement;
    return u;
}

class ImagesEcoleFenetre : public ::testing::Test
{
protected:
    // The steps depend on each other: the fixture rows go into the data module just made, and the
    // parameters are reloaded after those rows are written. The session comes last, over the
    // prepared data.
    ImagesEcoleFenetre()
    {
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        BuildSchoolFixture({8, 0, 2024});
        DataModule1->ReloadParameters();
        session.emplace(Secretaire());
    }

    // Saves the image in the temporary directory and returns its path. A failed save is recorded
    // with EXPECT because ASSERT cannot be used in a function that returns a value, so the path
    // comes back even then.
    QString Fichier(const QString &nom, const QImage &image, const char *format)
    {
        const QString chemin = dir.filePath(nom);
        EXPECT_TRUE(image.save(chemin, format));
        return chemin;
    }

    // Declared first, so it is built before the constructor body changes any global and destroyed
    // after the session, the data module and the directory.
    GlobalsSnapshot globals;
    QTemporaryDir dir;
    std::unique_ptr<TestDataModule> env;
    std::optional<SessionDroits> session;
};

QImage Uni(QSize taille, QColor couleur)
{
    QImage image(taille, QImage::Format_RGB32);
    // A QImage built from a size and a format holds uninitialised pixels until it is filled.
    image.fill(couleur);
    return image;
}

TEST_F(ImagesEcoleFenetre, ChosenStoredRefusedAndRemoved)
{
    // The name ends in .png but the content is text, so a check of the extension alone would let
    // it through. The inner block closes the file, which flushes it before the form reads it.
    const QString texte = dir.filePath(QStringLiteral("faux.png"));
    {
        QFile f(texte);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("pas une image");
    }
    TFrmParam frm;
    const struct
    {
        const char *nom;
        int id;
        QPushButton *choisir, *supprimer;
        QLabel *apercu;
        // A pointer, not a copy, so that the checks below see the value as it stands after each
        // click.
        const QImage *global;
        QSize taille;
    } images[] = {
        {"logo", kImageEcoleLogo, frm.btnChoisirLogo, frm.btnSupprimerLogo, frm.imgLogo, &GlobalParams.Logo,
         QSize(60, 30)},
        {"signature", kImageEcoleSignature, frm.btnChoisirSignature, frm.btnSupprimerSignature,
         frm.imgSignature, &GlobalParams.Signature, QSize(50, 20)},
    };
    for (const auto &i : images) {
        SCOPED_TRACE(i.nom);
        ASSERT_NE(i.choisir, nullptr);
        EXPECT_EQ(i.apercu->text(), QStringLiteral("Aucune image"));
        EXPECT_FALSE(i.supprimer->isEnabled());

        const QString bon =
            Fichier(QStringLiteral("%1.jpg").arg(QLatin1String(i.nom)), Uni(i.taille, Qt::blue), "JPG");
        EXPECT_EQ(CliqueChoisissant(i.choisir, bon), QStringList());
        EXPECT_EQ(i.global->size(), i.taille);
        EXPECT_FALSE(i.apercu->pixmap().isNull());
        EXPECT_TRUE(i.supprimer->isEnabled());
        const QByteArray stocke = DataModule1->LoadSchoolImageGraphic(i.id);
        ASSERT_FALSE(stocke.isEmpty());

        EXPECT_EQ(CliqueChoisissant(i.choisir, texte, {MessageAnswer::Ok}),
                  QStringList{QStringLiteral("Le fichier « %1 » n'est pas une image PNG ou JPEG : l'image "
                                             "enregistrée est conservée.")
                                  .arg(texte)});
        EXPECT_EQ(DataModule1->LoadSchoolImageGraphic(i.id), stocke);
        EXPECT_EQ(i.global->size(), i.taille);

        // Kept when the removal is not confirmed.
        ScriptedMessageResponder non{MessageAnswer::No};
        i.supprimer->click();
        EXPECT_EQ(DataModule1->LoadSchoolImageGraphic(i.id), stocke);
        // Takes over while the first responder is still in scope. The count of one shows that this
        // one was asked, and only once.
        ScriptedMessageResponder oui{MessageAnswer::Yes};
        i.supprimer->click();
        ASSERT_EQ(oui.Shown().size(), 1);
        EXPECT_TRUE(DataModule1->LoadSchoolImageGraphic(i.id).isEmpty());
        EXPECT_TRUE(i.global->isNull());
        EXPECT_EQ(i.apercu->text(), QStringLiteral("Aucune image"));
        EXPECT_FALSE(i.supprimer->isEnabled());
    }
}

} // namespace
