#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QWidget>
#include <memory>

class QAction;
class QDateEdit;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TEleve;
class TRapport2;
class TRetard;

// "Gestionnaire des Arrivées Tardives": the late arrivals of a period, one
// line per late arrival or per pupil, the pupils due for a sanction step and
// the fact attributed through the discipline file's hook.
class TFrmRetard : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmRetard(QWidget *parent = nullptr);
    ~TFrmRetard() override;

    void SetEcole(TEcole *ecole);
    void SetCodeUser(const QString &code) { m_codeUser = code; }
    TEcole *Ecole() const { return m_ecole; }

    void FormShow();
    void DateTimePicker1CloseUp();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void btnFiltreClick();
    void mnuJustifieClick();
    void mnuInjustifieClick();
    void btnAffichageClick();
    void mnuAffichageDetailClick();
    void mnuAffichageTotalClick();
    void btnSizePanelClick();
    void tgRetardSelectionChanged();
    void btnAttribuerSanctionClick();

    void LoadDetail();
    void LoadTotal();
    void ShowEleve(TEleve *eleve);
    void RefreshSanctionsDues();
    TEleve *GetSelectedEleve() const;
    int NiveauRetard(int nombre) const;
    void Print();
    // The printed report of the grid, in grid order; null without a node.
    std::unique_ptr<TRapport2> PrepareRapport() const;
    void FillReport(TRapport2 &rapport) const;
    void PopupAt(QMenu *menu, QWidget *button);

    bool VueTotal() const;
    const QList<TEleve *> &ElevesDus() const { return m_elevesDus; }

    QLabel *lblTitre;
    QDateEdit *DateTimePicker1;
    QDateEdit *DateTimePicker2;
    QToolButton *btnSelectNone;
    QToolButton *btnSelectAll;
    QToolButton *btnAffichage;
    QToolButton *btnFiltre;
    QMenu *popMenuAffichage;
    QAction *mnuAffichageDetail;
    QAction *mnuAffichageTotal;
    QMenu *popMenuFiltre;
    QAction *mnuJustifie;
    QAction *mnuInjustifie;
    QTreeWidget *tgRetard;
    QLabel *imgRetardJustifie;
    QLabel *lblRetardJustifie;
    QLabel *imgRetardInjustifie;
    QLabel *lblRetardInjustifie;
    QFrame *PanDetail;
    QToolButton *btnSizePanel;
    QFrame *PanInfoEleve;
    QLabel *ImagePhoto;
    QLabel *lblNomEleve;
    QLabel *lblPrenom;
    QLabel *lblClasse;
    QFrame *PanRetardSanction;
    QLabel *lblTotRetard;
    QPushButton *btnAttribuerSanction;

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Charge();
    void ViderVue();
    void AfficheComptes(bool visible);
    TDateTime Debut() const;
    TDateTime Fin() const;

    QList<TEleve *> m_elevesDus;
    std::unique_ptr<TRetard> m_retard;
    QString m_codeUser;
    TEcole *m_ecole = nullptr;
    int m_nbRetards = 0;
    bool m_chargement = false;
};

// The "Gestionnaire des Arrivées Tardives" button of the "Absences" tab.
void InstallRetardCommand();
