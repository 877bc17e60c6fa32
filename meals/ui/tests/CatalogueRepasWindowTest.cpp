// The meal catalogue docked from the meals tab of a logged-in user: its
// columns in both price modes, the wizard adding, changing, refusing and
// reopening with what was typed, withdrawal and restoration, and the
// platform send.
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "kiosks/Class_Restaurant.h"
#include "kiosks/KiosksSchema.h"
#include "meals/CatalogueRepas.h"
#include "meals/ImagesRepas.h"
#include "meals/tests/FausseSynchroRepas.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "meals/ui/Frm_AssistantRepas.h"
#include "meals/ui/Frm_ListeTypeRepas.h"
#include "platform/office/DocxPackage.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace cataloguerepaswindowtest {

// Bases are built in the order they are listed, so as the first base of the fixture this registers
// the kiosks schema before RepasAnneeDb's constructor runs. A call in the fixture's own
// constructor body would come after it.
struct SchemasCatalogueFenetre
{
    SchemasCatalogueFenetre() { RegisterKiosksSchema(); }
};

// Encodes a plain square of one colour in memory: the buffer writes straight into `bytes`, so the
// archive entries are real PNG data without a file on disk.
QByteArray PngCatalogue(QRgb couleur)
{
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(couleur);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class FenetreCatalogueRepas : private SchemasCatalogueFenetre, public RepasAnneeDb
{
protected:
    FenetreCatalogueRepas()
    {
        // These settings are global and outlive a test, and the tests below change them
        // (REGL_TARIF to 0, REPAS_EXTE to true, NBR_RESER2 to 5, REPAS_LMV to 1), so they are set
        // again for each one.
        GlobalParams.REGL_TARIF = 1;
        GlobalParams.REPAS_EXTE = false;
        GlobalParams.NBR_RESER2 = 0;
        GlobalParams.REPAS_LMV = 0;
        TAllRestaurant restos;
        for (const char *nom : {"Réfectoire", "Cafétéria"}) {
            auto *r = new TRestaurant;
            r->LIBELLE = QString::fromUtf8(nom);
            restos.AddRestaurant(r);
        }
        EXPECT_TRUE(restos.Save());
        // Index 1 is the second name of the loop, "Cafétéria". The id is read after the save and
        // serves later to pick the restaurant in the wizard and to check RESTO_ID_1.
        cafeteria = restos.GetRestaurant(1)->Id;
        // The icons are there already: nothing is fetched.
        TZipPackage icones;
        // Three entries, hence the 3 expected from ImportArchive and the three icon buttons the
        // wizard shows later.
        icones.Parts = {{QStringLiteral("Repas1.png"), PngCatalogue(qRgb(255, 0, 0))},
                        {QStringLiteral("Repas2.png"), PngCatalogue(qRgb(0, 255, 0))},
                        {QStringLiteral("Repas3.png"), PngCatalogue(qRgb(0, 0, 255))}};
        TRepasImageDistributor images;
        EXPECT_EQ(images.ImportArchive(WriteZipPackage(icones)), 3);
        InstallListeTypeRepasCommand();
        plateforme = std::make_unique<FausseSynchroRepas>();
    }
    ~FenetreCatalogueRepas() override
    {
        // The window goes first, while the platform and the database of the base class still
        // exist. The user is global too, and one test takes away his change right, so a blank one
        // is put back for the next test.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnGestionnaireRepas"));
        plateforme.reset();
        CurrentUser = TUser();
    }

    // Opens the list the way a user does, through the module bar. The session is made once; a
    // further call triggers the command again in the same window, which is how the tests reopen
    // the list. Callers take the returned pointer afresh each time; it is null when the command is
    // missing or another form is docked.
    TFrmListeTypeRepas *Ouvre()
    {
        if (!main)
            main = OuvreSessionPrincipale(QStringLiteral("CATAL"), (1 << 15) - 1, ModuleIndex(QStringLiteral("Repas")),
                                          QSize(1200, 800));
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnGestionnaireRepas"));
        EXPECT_NE(commande, nullptr);
        if (!commande)
            return nullptr;
        EXPECT_EQ(commande->text(), QStringLiteral("Gestionnaire de repas"));
        commande->trigger();
        // Lets the queued events run before the docked form is read.
        QCoreApplication::processEvents();
        return dynamic_cast<TFrmListeTypeRepas *>(main->DockedForm());
    }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }
    static QVariant Scalar(const QString &sql) { return FirstValue(sql); }
    // A null or non-numeric value reads as 0.
    static int Int(const QString &sql) { return FirstValue(sql).toInt(); }
    // Changes the year's catalogue as another workstation would have, then
    // reads it again.
    void Modifie(const std::function<void(TTypeRepas &)> &change)
    {
        TTypesRepas *types = main->Ecole()->GetTypesRepas();
        // Count() is read again at each turn, so the loop relies on Add not lengthening the list
        // when the item is already in it.
        for (int i = 0; i < types->Count(); ++i) {
            change(*types->GetItem(i));
            types->Add(types->GetItem(i));
        }
        EXPECT_TRUE(types->Save());
    }

    static QStringList Titres(const TFrmListeTypeRepas &f)
    {
        QStringList titres;
        for (int c = 0; c < f.tvTypeRepas->columnCount(); ++c)
            titres << f.tvTypeRepas->headerItem()->text(c);
        return titres;
    }
    // Compares the first column exactly, case included. Null means that no row shows the label,
    // which the withdrawal test uses to prove that a type is hidden.
    static QTreeWidgetItem *Ligne(const TFrmListeTypeRepas &f, const QString &libelle)
    {
        for (int i = 0; i < f.tvTypeRepas->topLevelItemCount(); ++i)
            if (f.tvTypeRepas->topLevelItem(i)->text(0) == libelle)
                return f.tvTypeRepas->topLevelItem(i);
        return nullptr;
    }
    // Clicks as a user would; click() does nothing on a disabled button, so `fois` counts clicks
    // and not pages really turned.
    static void Suivant(TFrmAssistantRepas &w, int fois)
    {
        for (int i = 0; i < fois; ++i)
            w.Pages->btnSuivant->click();
    }

    std::unique_ptr<TFrmMain> main;
    int cafeteria = 0;
    std::unique_ptr<FausseSynchroRepas> plateforme;
};

// Both price modes: the columns, "Gratuit" and "Non disponible"; the
// screenshot of the tariff list.
TEST_F(FenetreCatalogueRepas, ColumnsInBothPriceModes)
{
    TFrmListeTypeRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Titres(*f), (QStringList{"Libellé", "Montant"}));
    EXPECT_EQ(f->tvTypeRepas->topLevelItemCount(), 4);
    EXPECT_EQ(Ligne(*f, QStringLiteral("Repas chaud"))->text(1), FormatAmount(Cents(350)));
    EXPECT_EQ(f->tvTypeRepas->currentItem(), nullptr);

    // Prices chosen so that each display case appears once the tariff columns are on: TARIF_1 is
    // empty and gives "Gratuit" in column 1, TARIF_2 gives 3.20 in column 2, TARIF_4 gives 4.50 in
    // column 4. TARIF_6 holds 4.00, yet column 6 reads "Non disponible" because FLG_VISITEUR is
    // off. Only "Sauce" loses FLG_PERSONNEL, so both its staff columns (4 and 5) are unavailable
    // in spite of their prices.
    Modifie([](TTypeRepas &t) {
        t.TARIF_1 = Currency();
        t.TARIF_2 = Cents(320);
        t.TARIF_3 = Cents(360);
        t.TARIF_4 = Cents(450);
        t.TARIF_5 = Cents(500);
        t.TARIF_6 = Cents(400);
        t.FLG_PERSONNEL = t.LIBELLE != QStringLiteral("Sauce");
        t.FLG_VISITEUR = false;
    });
    // The columns depend on these settings, so the list is opened again after the change: two
    // columns become seven.
    GlobalParams.FLG_TARIF = true;
    GlobalParams.REPAS_EXTE = true;
    f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Titres(*f), (QStringList{"Libellé", "Maternelle", "Primaire", "Secondaire", "Personnel",
                                       "Personnel (2e tarif)", "Visiteur"}));
    const QTreeWidgetItem *repas = Ligne(*f, QStringLiteral("Repas chaud"));
    ASSERT_NE(repas, nullptr);
    EXPECT_EQ(repas->text(1), QStringLiteral("Gratuit"));
    EXPECT_EQ(repas->text(2), FormatAmount(Cents(320)));
    EXPECT_EQ(repas->text(4), FormatAmount(Cents(450)));
    EXPECT_EQ(repas->text(6), QStringLiteral("Non disponible"));
    const QTreeWidgetItem *sauce = Ligne(*f, QStringLiteral("Sauce"));
    EXPECT_EQ(sauce->text(4), QStringLiteral("Non disponible"));
    EXPECT_EQ(sauce->text(5), QStringLiteral("Non disponible"));

    QDir().mkpath(QStringLiteral("/tmp/shots"));
    EXPECT_TRUE(main->grab().save(QStringLiteral("/tmp/shots/catalogue-repas.png")));

    // Tariffs without a rule: told, and nothing may be added or changed.
    GlobalParams.REGL_TARIF = 0;
    // The scripted answers stand in for the user's clicks, and Shown() keeps the boxes for
    // checking. Init is called on the list already open, so the missing rule has to be noticed
    // without the command being triggered again.
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    f->Init(main->Ecole());
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Aucune règle tarifaire n'est appliquée."));
    EXPECT_FALSE(f->btnAjout->isEnabled());
    EXPECT_FALSE(f->btnModifier->isEnabled());
    EXPECT_FALSE(f->btnSuppression->isEnabled());
}

// A new type through the seven pages, then the same label again: warned, the
// wizard comes back with every value typed, and cancelling adds nothing.
TEST_F(FenetreCatalogueRepas, AddThenDuplicateLabelReopensWithTheValues)
{
    TFrmListeTypeRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // Switched on once the list is open, so the single send counted after the first wizard belongs
    // to the addition and not to the opening.
    GlobalParams.REPAS_LMV = 1;
    int ouvertures = 0;
    // One handler plays three openings, told apart by the counter: the first adds "Potage", the
    // second types the same label again, the third is the wizard coming back after the warning.
    // The first btnAjoutClick uses opening 1, the second uses 2 and 3.
    ScopedModalHandler assistant([&](QDialog &d) {
        auto &w = dynamic_cast<TFrmAssistantRepas &>(d);
        ++ouvertures;
        if (ouvertures == 1) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Ajout d'un nouveau type de repas"));
            EXPECT_EQ(w.cmbFamille->currentText(), QStringLiteral("Repas"));
            EXPECT_TRUE(w.chkPersonnel->isChecked() && w.chkFacturer->isChecked());
            EXPECT_FALSE(w.cmbSupplement->isEnabled());
            EXPECT_FALSE(w.chkDefaut->isEnabled());
            EXPECT_EQ(w.btnIcones.size(), 3u);
            EXPECT_FALSE(w.Pages->btnTerminer->isEnabled());
            // A blank label keeps the first page.
            w.Pages->btnSuivant->click();
            EXPECT_EQ(w.Pages->CurrentName(), QStringLiteral("Informations"));
            w.edtLibelle->setText(QStringLiteral("Potage"));
            w.edtMontant->setText(QStringLiteral("1,20"));
            // The clicks add up to the seven pages: one leads to the icons on page 2, three more
            // to the limitation on page 5, then one each to the days on page 6 and the restaurants
            // on page 7.
            Suivant(w, 1);
            // Buttons are indexed from 0 and icons numbered from 1, so button 1 gives icon 2.
            // Choosing it must leave the other buttons unchecked.
            w.btnIcones[1]->click();
            EXPECT_EQ(w.Icone(), 2);
            EXPECT_TRUE(w.btnIcones[1]->isChecked());
            EXPECT_FALSE(w.btnIcones[0]->isChecked());
            EXPECT_FALSE(w.imgIconeActuelle->pixmap().isNull());
            QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
            w.grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/assistant-repas-icones.png"));
            Suivant(w, 3);
            w.chkLimitation->setChecked(true); // no school limit: the option keeps its state
            Suivant(w, 1);
            w.rbCertainsJours->setChecked(true);
            // List index and stored day number differ: index 3 is expected as JOUR_EXCLUSIF = 5 in
            // the query below, and the second day, left alone, as 0.
            w.cmbJour[0]->setCurrentIndex(3); // Jeudi
            Suivant(w, 1);
            w.rbCertainsRestaurants->setChecked(true);
            w.cmbResto[0]->setCurrentIndex(w.cmbResto[0]->findData(cafeteria));
        } else if (ouvertures == 2) {
            // Differs from the stored "Potage" only by case, so the warning also shows that the
            // duplicate check ignores case.
            w.edtLibelle->setText(QStringLiteral("POTAGE"));
            w.edtMontant->setText(QStringLiteral("2"));
            w.rbCertainsJours->setChecked(true);
            // The second day box is used and the first left alone, so the next opening also proves
            // that a choice returns to its own box.
            w.cmbJour[1]->setCurrentIndex(4); // Vendredi
            w.chkCpas->setChecked(true);
            w.Pages->ShowPage(QStringLiteral("Restaurants"));
        } else {
            // Everything typed is back.
            EXPECT_EQ(w.edtLibelle->text(), QStringLiteral("POTAGE"));
            EXPECT_EQ(w.edtMontant->text(), QStringLiteral("2"));
            EXPECT_TRUE(w.rbCertainsJours->isChecked());
            EXPECT_EQ(w.cmbJour[1]->currentText(), QStringLiteral("Vendredi"));
            EXPECT_TRUE(w.chkCpas->isChecked());
            w.Pages->btnAnnuler->click();
            return d.result();
        }
        // Openings 1 and 2 both finish here; the third has already returned through "Annuler".
        // "Terminer" was disabled on the first page and must be enabled on this last one.
        w.Pages->ShowPage(QStringLiteral("Restaurants"));
        EXPECT_TRUE(w.Pages->btnTerminer->isEnabled());
        w.Pages->btnTerminer->click();
        return d.result();
    });
    {
        ScriptedMessageResponder boxes;
        f->btnAjoutClick();
        EXPECT_TRUE(boxes.Shown().isEmpty());
    }
    EXPECT_EQ(plateforme->envois, 1);
    // All conditions sit in one query, so a count of 1 means a single row holds every value typed;
    // the "1,20" entered with a comma is stored as 1.2.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_TYPE WHERE LIBELLE = 'Potage' AND MONTANT = 1.2 AND "
                                 "TYPE_FAMILLE = 2 AND JOUR_EXCLUSIF = 5 AND JOUR_EXCLUSIF_2 = 0 AND "
                                 "RESTO_ID_1 = %1 AND FLG_LIMITATION = 1 AND TYPE_REPAS = 1")
                      .arg(cafeteria)),
              1);
    ASSERT_NE(f->tvTypeRepas->currentItem(), nullptr);
    EXPECT_EQ(f->tvTypeRepas->currentItem()->text(0), QStringLiteral("Potage"));

    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        f->btnAjoutClick();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Le libellé existe déjà."));
    }
    EXPECT_EQ(ouvertures, 3);
    EXPECT_EQ(plateforme->envois, 2); // sent even when given up
    // The four types of the fixture plus the first "Potage"; the duplicate left no row.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_TYPE")), 5);

    // The stored type reopens on its days, restaurant and icon.
    ouvertures = 0;
    // Declared while the first handler is still alive, this one takes over the openings that
    // follow. Its first opening checks the stored values and finishes with a bad amount; the
    // second, after the warning, checks what was typed and gives up.
    ScopedModalHandler relit([&](QDialog &d) {
        auto &w = dynamic_cast<TFrmAssistantRepas &>(d);
        ++ouvertures;
        if (ouvertures == 2) {
            // Back with what was typed, after the warning.
            EXPECT_EQ(w.edtMontant->text(), QStringLiteral("1,255"));
            EXPECT_TRUE(w.rbTouteEcole->isChecked());
            return int(QDialog::Rejected);
        }
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Modification d'un type de repas"));
        EXPECT_TRUE(w.rbCertainsJours->isChecked());
        EXPECT_EQ(w.cmbJour[0]->currentText(), QStringLiteral("Jeudi"));
        EXPECT_TRUE(w.cmbJour[0]->isEnabled());
        EXPECT_TRUE(w.rbCertainsRestaurants->isChecked());
        EXPECT_EQ(w.cmbResto[0]->currentText(), QStringLiteral("Cafétéria"));
        EXPECT_EQ(w.cmbResto[1]->currentText(), QStringLiteral("Non défini"));
        EXPECT_EQ(w.Icone(), 2);
        EXPECT_TRUE(w.btnIcones[1]->isChecked());
        // The option saved by the first wizard shows as ticked, but greyed, as the school has no
        // limit (NBR_RESER2 is 0).
        EXPECT_TRUE(w.chkLimitation->isChecked());
        EXPECT_FALSE(w.chkLimitation->isEnabled());
        // The whole school: the restaurants go.
        w.rbTouteEcole->setChecked(true);
        EXPECT_FALSE(w.cmbResto[0]->isEnabled());
        EXPECT_EQ(w.cmbResto[0]->currentText(), QStringLiteral("Non défini"));
        // Three decimals: the text is refused as an amount, although the rest of the entry is
        // valid.
        w.edtMontant->setText(QStringLiteral("1,255"));
        w.Pages->ShowPage(QStringLiteral("Restaurants"));
        w.Pages->btnTerminer->click();
        return d.result();
    });
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    f->btnModifierClick();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("« Montant » : « 1,255 » n'est pas un montant."));
    // The refusal must hold back the whole entry: the valid change to "whole school" is not
    // written either, so the restaurant and the price of 1.2 stay.
    EXPECT_EQ(Int(QStringLiteral("SELECT RESTO_ID_1 FROM REPAS_TYPE WHERE LIBELLE = 'Potage'")), cafeteria);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MONTANT FROM REPAS_TYPE WHERE LIBELLE = 'Potage'")).toDouble(), 1.2);
}

// Withdrawn, hidden, shown on demand, restored; refused without the change
// right; the wizard's limitation and supplement rules.
TEST_F(FenetreCatalogueRepas, WithdrawRestoreRightsAndWizardRules)
{
    TFrmListeTypeRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // The year shown changes: its catalogue, nothing selected.
    f->tvTypeRepas->setCurrentItem(Ligne(*f, QStringLiteral("Sandwich")));
    // sendEvent delivers the message before it returns, so the effect can be checked at once. The
    // year is the one already shown, hence the same four types; what changes is the selection, set
    // just above and now gone.
    TWindowMessage annee(MSG_ANNEE_CHANGEE, kYear);
    QCoreApplication::sendEvent(f, &annee);
    EXPECT_EQ(f->tvTypeRepas->currentItem(), nullptr);
    EXPECT_EQ(f->tvTypeRepas->topLevelItemCount(), 4);
    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok});
        f->btnSuppressionClick();
        f->btnModifierClick();
        ASSERT_EQ(boxes.Shown().size(), 2);
        EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Veuillez sélectionner un type de repas."));
        EXPECT_EQ(boxes.Shown()[1].text, QStringLiteral("Veuillez sélectionnez un type de repas."));
    }
    f->tvTypeRepas->setCurrentItem(Ligne(*f, QStringLiteral("Sandwich")));
    {
        ScriptedMessageResponder boxes({MessageAnswer::Yes});
        f->btnSuppressionClick();
        // value(0) gives an empty entry when no box was shown, so the check fails cleanly instead
        // of reading past the list.
        EXPECT_EQ(boxes.Shown().value(0).text,
                  QStringLiteral("Confirmez-vous la suppression définitive cette information ?"));
    }
    // Withdrawing sets a flag and keeps the row, which is what lets "Restaurer" bring the type
    // back further down.
    EXPECT_EQ(Int(QStringLiteral("SELECT FLG_OBSOLETE FROM REPAS_TYPE WHERE LIBELLE = 'Sandwich'")), 1);
    EXPECT_EQ(Ligne(*f, QStringLiteral("Sandwich")), nullptr);
    f->btnAfficheSupprimer->trigger();
    QTreeWidgetItem *retire = Ligne(*f, QStringLiteral("Sandwich"));
    ASSERT_NE(retire, nullptr);
    EXPECT_TRUE(retire->font(0).strikeOut());
    f->tvTypeRepas->setCurrentItem(retire);
    EXPECT_TRUE(f->btnRestaurer->isVisible());
    f->btnRestaurer->trigger();
    EXPECT_EQ(Int(QStringLiteral("SELECT FLG_OBSOLETE FROM REPAS_TYPE WHERE LIBELLE = 'Sandwich'")), 0);
    EXPECT_EQ(plateforme->envois, 0); // the platform exchange is off

    // A school limit: a drink loses the option; a supplement of kind 4 opens
    // its list but offers no default.
    GlobalParams.NBR_RESER2 = 5;
    // "Repas chaud" is stored as a drink with the limitation on, a pair the wizard must not show:
    // it is expected both unticked and disabled even though the school now has a limit.
    Modifie([](TTypeRepas &t) {
        if (t.LIBELLE == QStringLiteral("Repas chaud")) {
            t.TYPE_REPAS = kTypeRepasBoisson;
            t.FLG_LIMITATION = true;
        } else if (t.LIBELLE == QStringLiteral("Sauce")) {
            t.TYPE_SUPPLEMENT = 4;
        }
    });
    // Modifie changes the catalogue only; the rows on screen have to be filled again from it.
    f->RemplitListe();
    struct Vu
    {
        bool limitation, limitationActive, supplementActif, defautActif;
    };
    std::vector<Vu> vus;
    ScopedModalHandler regarde([&](QDialog &d) {
        auto &w = dynamic_cast<TFrmAssistantRepas &>(d);
        // The states are copied in the order of Vu's fields, because the wizard can no longer be
        // asked once its handler has returned. Rejecting leaves the catalogue as it was.
        vus.push_back({w.chkLimitation->isChecked(), w.chkLimitation->isEnabled(), w.cmbSupplement->isEnabled(),
                       w.chkDefaut->isEnabled()});
        return int(QDialog::Rejected);
    });
    // No icon stored and no server to fetch them from: told at each opening,
    // the wizard works on.
    Exec(QStringLiteral("DELETE FROM REPAS_IMAGE"));
    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok});
        for (const char *libelle : {"Repas chaud", "Sauce"}) {
            f->tvTypeRepas->setCurrentItem(Ligne(*f, QString::fromUtf8(libelle)));
            f->btnModifierClick();
        }
        ASSERT_EQ(boxes.Shown().size(), 2);
        EXPECT_EQ(boxes.Shown()[1].text, QStringLiteral("Erreur lors du téléchargement des icônes"));
    }
    // Entries follow the order of the loop: 0 is "Repas chaud", 1 is "Sauce".
    ASSERT_EQ(vus.size(), 2u);
    EXPECT_FALSE(vus[0].limitation);
    EXPECT_FALSE(vus[0].limitationActive);
    EXPECT_TRUE(vus[1].supplementActif);
    EXPECT_FALSE(vus[1].defautActif);

    // Without the change right: told, no wizard, nothing written.
    CurrentUser.DroitModification = false;
    ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok});
    f->btnAjoutClick();
    // A row is selected so that the second refusal comes from the missing right and not from an
    // empty selection.
    f->tvTypeRepas->setCurrentItem(Ligne(*f, QStringLiteral("Sauce")));
    f->btnSuppressionClick();
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
    // The handler is still in place and would have recorded another wizard; the count stays at the
    // two openings above.
    EXPECT_EQ(vus.size(), 2u);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_TYPE WHERE FLG_OBSOLETE = 1")), 0);
}

// The exchange on and no engine: a withdrawal is saved and the list says
// nothing was sent; the list opened again once an engine is there sends it.
// A refused send is told too and goes again at the next opening.
TEST_F(FenetreCatalogueRepas, SendWithoutEngineOrRefusedIsToldAndSentLater)
{
    GlobalParams.REPAS_LMV = 1;
    plateforme.reset();
    TFrmListeTypeRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    f->tvTypeRepas->setCurrentItem(Ligne(*f, QStringLiteral("Sandwich")));
    {
        // The first answer confirms the withdrawal, the second closes the warning. The missing
        // engine does not undo the withdrawal, which is checked in the database below.
        ScriptedMessageResponder boxes({MessageAnswer::Yes, MessageAnswer::Ok});
        f->btnSuppressionClick();
        ASSERT_EQ(boxes.Shown().size(), 2);
        EXPECT_EQ(boxes.Shown()[1].text,
                  QStringLiteral(
                      "La synchronisation avec la plateforme n'est pas installée : rien n'a été envoyé."));
        EXPECT_EQ(boxes.Shown()[1].kind, MessageKind::Warning);
    }
    EXPECT_EQ(Int(QStringLiteral("SELECT FLG_OBSOLETE FROM REPAS_TYPE WHERE LIBELLE = 'Sandwich'")), 1);

    plateforme = std::make_unique<FausseSynchroRepas>();
    {
        ScriptedMessageResponder boxes;
        f = Ouvre();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(boxes.Shown().isEmpty());
    }
    EXPECT_EQ(plateforme->envois, 1);
    EXPECT_EQ(plateforme->ecole, main->Ecole());

    plateforme->refuse = true;
    f->tvTypeRepas->setCurrentItem(Ligne(*f, QStringLiteral("Repas chaud")));
    {
        ScriptedMessageResponder boxes({MessageAnswer::Yes, MessageAnswer::Ok});
        f->btnSuppressionClick();
        ASSERT_EQ(boxes.Shown().size(), 2);
        EXPECT_TRUE(boxes.Shown()[1].text.startsWith(
            QStringLiteral("La plateforme n'a pas accepté la liste des types de repas")))
            << boxes.Shown()[1].text.toStdString();
    }
    EXPECT_EQ(Int(QStringLiteral("SELECT FLG_OBSOLETE FROM REPAS_TYPE WHERE LIBELLE = 'Repas chaud'")), 1);
    // A refused send still counts as an attempt: 1 from the reopening, 1 from this withdrawal. The
    // catalogue stays marked as to be sent, and that mark is what the next opening acts on.
    EXPECT_EQ(plateforme->envois, 2);
    EXPECT_TRUE(CatalogueRepasAEnvoyer());

    plateforme->refuse = false;
    {
        ScriptedMessageResponder boxes;
        f = Ouvre();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(boxes.Shown().isEmpty());
    }
    // The third attempt is accepted and clears the mark.
    EXPECT_EQ(plateforme->envois, 3);
    EXPECT_FALSE(CatalogueRepasAEnvoyer());
}

} // namespace cataloguerepaswindowtest
