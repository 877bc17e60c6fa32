/*
 * Declares the widget that shows remediation types in a grid and edits one of them in a detail
 * box. m_etat says whether the user is viewing, creating or editing, and a free function adds the
 * related commands to a module tab.
 */
#pragma once

#include <QWidget>
#include <memory>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QTableWidget;
class QTabWidget;
class TEcole;
class TRemediationType;
class TRemediationsTypes;

// The school's remediation types, driven by the administration toolbar
// (6029 new, 6030 edit, 6031 delete, 6032 save, 6033 cancel).
class TFrmListeRemediations : public QWidget
{
    Q_OBJECT

public:
    enum class Etat { Consultation, Nouveau, Modification };

    explicit TFrmListeRemediations(QWidget *parent = nullptr);
    // Defined in the source file because m_types points to a class that is only forward-declared
    // here; unique_ptr needs the full type to delete it.
    ~TFrmListeRemediations() override;

    void FormShow();
    void FormClose();
    void RefreshGrid(int typeIndex);
    void grdRemediationsTypesEnterRow(int row);

    void Nouveau();
    void Modifier();
    void Supprimer();
    void Enregistrer();
    void Annuler();

    Etat EtatCourant() const { return m_etat; }
    TRemediationType *TypeCourant() const { return m_type; }
    // The widget keeps ownership, so the pointer must not be deleted or kept beyond the widget's
    // life.
    TRemediationsTypes *Types() const { return m_types.get(); }

    QTabWidget *pcRemediations;
    QTableWidget *grdRemediationsTypes;
    QGroupBox *gbDetail;
    QComboBox *cmbTypeRemediation;
    QLineEdit *edLibelleRemediation;
    QComboBox *cmbFiltreDegre;

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ActiveChamps(bool actif);
    void AfficheType(const TRemediationType *type);
    void SelectionneType(const TRemediationType *type);
    void RechargeTypes();

    std::unique_ptr<TRemediationsTypes> m_types;
    TRemediationType *m_type = nullptr;
    Etat m_etat = Etat::Consultation;
};

// The class-council tab's two commands: the remediation types and
// "Récapitulatif des remédiations", on the given module tab.
void RegisterRemediationCommands(int module);
