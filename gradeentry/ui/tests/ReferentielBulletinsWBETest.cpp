// The " Référentiel WBE" buttons of the model assignment wizard: shown for the
// network's schools when the workstation names the published referential,
// which they open; hidden otherwise.

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "gradeentry/tests/AttributionFixture.h"
#include "gradeentry/ui/Frm_AttributionBulletin.h"

#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

using namespace AttributionFixture;

namespace {

// Sets the workstation's address and the kind of organising body, opens the assignment wizard, and
// checks when its two buttons show and what a click on them does. The address lives in the
// settings, and the tests call InstallReferentielBulletinsWBE before they open the form. The
// opener is a replaceable function that tells whether it succeeded, so no browser is started.
// These values are shared by the whole process, which is why the fixture clears them after each
// test.
const QString kCle = QStringLiteral("Deploiement/ReferentielBulletinsWBE");
// Uses the reserved .invalid ending, which never resolves to a real site.
const QString kAdresse = QStringLiteral("https://referentiel.exemple.invalid/bulletins");

class ReferentielWBE : public ::testing::Test, public AttributionEcole
{
protected:
    ~ReferentielWBE() override
    {
        // The form is destroyed before the functions behind its buttons are emptied.
        form.reset();
        QSettings().remove(kCle);
        ReferentielBulletinsWBE() = nullptr;
        OuvreurReferentielBulletinsWBE() = nullptr;
        GlobalParams.TYPE_PO = 0;
    }

    // Replaces any earlier form. FormShow is called directly, after the year is set, because the
    // window is never put on screen.
    void Ouvre()
    {
        form = std::make_unique<TFrmAttributionBulletin>();
        form->InitForSchool(nullptr, false);
        form->AnneeScolaire = school.year;
        form->FormShow();
    }

    std::unique_ptr<TFrmAttributionBulletin> form;
};

} // namespace

TEST_F(ReferentielWBE, ShownForTheNetworksSchoolsWhenTheWorkstationNamesTheReferential)
{
    // The address and the body type must both fit: each later row changes just one of them from
    // the visible case.
    const struct
    {
        const char *nom;
        QString adresse;
        int typePo;
        bool visible;
    } cas[] = {
        {"network school, address set", kAdresse, 0, true},
        {"other organising body", kAdresse, 1, false},
        {"no address on the workstation", QString(), 0, false},
        {"blank address", QStringLiteral("   "), 0, false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // A null string means no setting at all, so the key is removed. The three blanks are not
        // null and are stored, which tests an address that is present but blank.
        if (c.adresse.isNull())
            QSettings().remove(kCle);
        else
            QSettings().setValue(kCle, c.adresse);
        // Called again in each pass, after the setting has changed and before the form opens.
        InstallReferentielBulletinsWBE();
        GlobalParams.TYPE_PO = c.typePo;
        Ouvre();
        // Each on its own page: shown there unless hidden.
        EXPECT_EQ(!form->btnReferentielWBE->isHidden(), c.visible);
        EXPECT_EQ(!form->btnReferentielWBE2->isHidden(), c.visible);
        EXPECT_EQ(form->btnReferentielWBE->toolTip(), QStringLiteral("Référentiel des bulletins WBE"));
    }
}

TEST_F(ReferentielWBE, BothButtonsOpenThePublishedReferential)
{
    QSettings().setValue(kCle, kAdresse);
    InstallReferentielBulletinsWBE();
    QList<QUrl> ouvertes;
    // Records the address and answers true, as an opener that succeeded would.
    OuvreurReferentielBulletinsWBE() = [&ouvertes](const QUrl &url) {
        ouvertes << url;
        return true;
    };
    Ouvre();
    ScriptedMessageResponder boites;
    form->btnReferentielWBE->click();
    form->btnReferentielWBE2->click();
    ASSERT_EQ(ouvertes.size(), 2);
    EXPECT_EQ(ouvertes.at(0), QUrl(kAdresse));
    EXPECT_EQ(ouvertes.at(1), QUrl(kAdresse));
    EXPECT_TRUE(boites.Shown().isEmpty());

    // A browser that cannot open it: the user is told which address failed.
    OuvreurReferentielBulletinsWBE() = [](const QUrl &) { return false; };
    // The same responder is kept and its list of messages grows: one after this failure, two after
    // the next.
    boites.Script(MessageAnswer::Ok);
    form->btnReferentielWBE->click();
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().first().text,
              QStringLiteral("Le référentiel des bulletins WBE n'a pas pu être ouvert : ") + kAdresse);

    // The setting emptied since the start: said, nothing opened.
    QSettings().remove(kCle);
    ouvertes.clear();
    // The opener would succeed again, so an empty list shows that it was not called.
    OuvreurReferentielBulletinsWBE() = [&ouvertes](const QUrl &url) {
        ouvertes << url;
        return true;
    };
    boites.Script(MessageAnswer::Ok);
    form->btnReferentielWBE2->click();
    EXPECT_TRUE(ouvertes.isEmpty());
    ASSERT_EQ(boites.Shown().size(), 2);
    EXPECT_TRUE(boites.Shown().last().text.startsWith(
        QStringLiteral("Aucune adresse du référentiel des bulletins WBE n'est réglée sur ce poste")));
}
