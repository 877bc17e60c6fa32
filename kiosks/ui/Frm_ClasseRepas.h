#pragma once

#include <QWidget>

#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TClasse2;
class TClasses2;
class TEcole;
class TFrmMain;
class TRepasServices;

// "Attribution des services": the secretariat gives each class code of each
// site its meal service; the kitchen's lists and the kiosks' pages follow
// it. Docked in the main window's right panel.
class TFrmClasseRepas : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmClasseRepas(QWidget *parent = nullptr);
    ~TFrmClasseRepas() override;

    // Keeps the year and its class codes (shared with the year) and reads
    // the service rows.
    void InitServices(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }

    // The tree, the combo box, the class codes the year added (their
    // warning), the tree again.
    void FormShow();
    void BuildServiceTree();
    void FillServiceCombo();
    void DetectNewClassCodes();
    // "Valider": the chosen service to every ticked class code.
    void AssignService();
    void CheckAll(bool coche);

    // The ticked nodes' rows, in tree order.
    QList<TClasse2 *> LignesCochees() const;

    QLabel *lblTitre;
    QTreeWidget *tvCodeClasse;
    QComboBox *cmbService;
    QPushButton *btnValider;
    QPushButton *btnAllCheck;
    QPushButton *btnAllUnchecked;
    QFrame *PanWarning;

private:
    void NodeChecked(QTreeWidgetItem *item, int column);
    void PaintNode(QTreeWidgetItem *item, bool utilises);

    TEcole *m_ecole = nullptr;
    TClasses2 *m_classes2 = nullptr;
    std::unique_ptr<TRepasServices> m_services;
    bool m_premiereSauvegarde = true;
    bool m_detecte = false;
};

// Docks the window over the displayed year (nothing when the meal module's
// version is refused).
void DockeClasseRepas(TFrmMain &main);
// The main window's "Attribution des services" of the meals tab.
void InstallClasseRepasCommand();
