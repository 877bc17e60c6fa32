#pragma once

#include "model/student/Class_Eleve.h"
#include "pedagogy/ParcoursEntreprise.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TUUACritere;

// "Choix des indicateurs": the indicators of each general criterion of the
// company pathway attributed to one study, with the year each is evaluated
// in, and the school's own indicators. Ends with 1 (saved or everything
// withdrawn) or 2 (cancelled).
class TFrmChoixIndicateurs : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kOK = 1;
    static constexpr int kAnnuler = 2;

    explicit TFrmChoixIndicateurs(QWidget *parent = nullptr);
    ~TFrmChoixIndicateurs() override;

    // The mode is not used.
    void Initialise(TEcole *ecole, const tEtudeEleve &etude, int mode = 0);
    int ShowModal();

    // The working list of criterion 1, 2 or 3 (index 0 to 2).
    const ParcoursEntreprise::TListeIndicateurs &Liste(int critere) const { return m_listes.at(critere); }
    const ParcoursEntreprise::TListeIndicateurs &ListeOuverture() const { return m_ouverture; }
    TUUACritere *CritereChoisi() const;
    // The list view's item of that indicator; null when not shown.
    QTreeWidgetItem *Item(int indicateurId) const;

    QLabel *lblTitre;
    QComboBox *cmbCritere;
    QTreeWidget *ListView1;
    QLabel *FPUrlLabel1;
    QMenu *PopupMenu1;
    QAction *mnuModifierIndicateur;
    QPushButton *PNGButton2; // "Tout désattribuer"
    QPushButton *bntValider; // "Attribuer"
    QPushButton *PNGButton1; // "Annuler"

public Q_SLOTS:
    void FormShow();
    void cmbCritereChange();
    void ListView1Click();
    void bntValiderClick();
    void PNGButton2Click();
    void PNGButton1Click();
    void FPUrlLabel1Click();
    void PopupMenu1Popup();
    void mnuModifierIndicateurClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void AfficheIndicateurs();
    void RestaureCoches();
    void RassembleCoches();
    // Asks the label and adds or renames an own indicator; false when
    // nothing was stored.
    bool SaisitIndicateur(TUUAIndicateur *indicateur);
    int IndexCritere() const;

    TEcole *m_ecole = nullptr;
    tEtudeEleve m_etude;
    std::array<ParcoursEntreprise::TListeIndicateurs, ParcoursEntreprise::kNbCriteres> m_listes;
    ParcoursEntreprise::TListeIndicateurs m_ouverture;
    bool m_montre = false;
    bool m_remplissage = false;
};
