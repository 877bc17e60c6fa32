#pragma once

#include "documents/ui/OngletModeleCourrier.h"
#include "fees/ParametresFrais.h"

#include <QHash>
#include <QSet>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TCategorieFrais;
class TCategoriesFrais;
class TEditeurCourrier;
class TFrmMain;
class TRapport2;

// "Paramètre des frais": the fee module's settings (transfer form, delay,
// bank layout, provision, library, platform), the six fee letter templates
// and the fee categories. Driven by the administration toolbar (6029 new,
// 6030 edit, 6031 delete, 6032 save, 6033 cancel); the print button (6026)
// previews the letter. Each settings box carries as its "tag" property the
// 1-based number of its PARAM code.
class TFrmParamFrais : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmParamFrais(QWidget *parent = nullptr);
    ~TFrmParamFrais() override;

    bool ModeEdition() const { return m_edition; }
    bool ModeNouveau() const { return m_nouveau; }
    TCategoriesFrais *Categories() const { return m_categories.get(); }
    // The box of a setting code; null when none.
    QWidget *BoiteParametre(const QString &code) const;
    // The letter preview, built but not shown; null off the template tab.
    std::unique_ptr<TRapport2> PrepareApercu();

    QTabWidget *pgParam;
    QWidget *tsVirement;
    TOngletModeleCourrier *tsModele;
    QWidget *tsCategorie;
    // First tab
    QGroupBox *gbVirement;
    QComboBox *cmbTypeCompteBancaire;
    QLineEdit *edTypeBank; // hidden: the combo's index
    QLineEdit *edCompte;
    QLineEdit *edBic;
    QLineEdit *edNomEcole;
    QLineEdit *edAdresse;
    QLineEdit *edCodePostal;
    QLineEdit *edLocalite;
    QGroupBox *gbCourrier;
    QLineEdit *edDelai;
    QGroupBox *gbDivers;
    QCheckBox *cbProvision;
    QLabel *lblCheckProvision;
    QLabel *lblMontantProvision;
    QLineEdit *edProvision;
    QLabel *lblEuros;
    QCheckBox *cbBibliotheque;
    QComboBox *cmbCategorie;
    QLineEdit *edCategorie; // hidden: the chosen category's id
    QGroupBox *gbFrais;
    QCheckBox *cbSynchroFrais;
    // Template tab (tsModele's controls)
    QComboBox *cmbRappel;
    QCheckBox *cbAdresse;
    TEditeurCourrier *edCourrier;
    // Category tab
    QTreeWidget *tvCategorie;
    QWidget *pnlCategorie;
    QLineEdit *edLibelle;

public Q_SLOTS:
    void Nouveau();
    void Modifier();
    void Supprimer();
    void Enregistrer();
    void Annuler();
    void Apercu();
    void cmbRappelChange();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ChargeParametres();
    void MontreProvision();
    void MontreGroupeFrais();
    void RemplitCategories(int selection);
    void SelectionneCategorieLivre();
    void tvCategorieChange(QTreeWidgetItem *item);
    TCategorieFrais *CategorieSelectionnee() const;
    void EnregistreParametres();
    void EnregistreCategorie();

    std::unique_ptr<TCategoriesFrais> m_categories;
    QHash<QString, QWidget *> m_boites;
    QSet<QString> m_modifies;
    // What the tab showed when read: the save is conditioned on it.
    TValeursParametresFrais m_affiches;
    bool m_edition = false;
    bool m_nouveau = false;
};

// The fee tab's command docking the window.
void InstallParamFraisCommand();
