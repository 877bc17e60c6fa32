#pragma once

#include "platformsync/SequenceSynchro.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QFileDialog;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TEcole;
class TFrmSynchronisationAutomatique;

// The secretariat's manual synchronisation: the steps of the mode walked in
// order, the overall percentage, the grades received from the platform; a
// points file given by the platform can be taken in. It does no network work
// of its own: each run makes its own engine and lets it go at the end, also
// when a step raises (the error then goes on to the program's handler).
// Message 6054 goes to every window after each run.
class TFrmSynchronisationManuelle : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmSynchronisationManuelle(QWidget *parent = nullptr);
    ~TFrmSynchronisationManuelle() override;

    QPushButton *btnSynchro;
    QMenu *PopupSynchro;
    QAction *Intgrerunfichierdepoints1;
    QCheckBox *cbSynchro1Septembre;
    QFrame *PanWarning;
    QLabel *lblWarning;
    QFrame *PanProgression;
    QLabel *lblOperationEnCours;
    QLabel *lblDetailProgression;
    QProgressBar *prgbarEleve;
    QLabel *lblProgression;
    QToolButton *btnInfo;
    QTreeWidget *ListView1;
    QFileDialog *OpenDialog1;

    TEcole *Ecole = nullptr;
    bool ModeFinancier = false;
    bool ModeAbsences = false;
    bool SynchroTerminee = false;
    TProgressionManuelle Progression;

    void InitSynchro(TEcole *ecole, bool recontroleAutorise, bool financier, bool absences);

    // The engine a run makes (tests give one that talks to their fake
    // platform); by default the window's own interactive engine.
    std::function<std::unique_ptr<TFrmSynchronisationAutomatique>(QWidget *)> FabriqueMoteur;
    // The file importer's result: true when read through to its end.
    // Default: the grades' importer of the engine.
    std::function<bool(TFrmSynchronisationAutomatique &, TEcole &, const QString &, QStringList &)>
        ImportePoints;

    // The percentage of the last report, as shown.
    int PourcentageAffiche() const { return m_pourcentage; }
    // The labels shown by the last run, in order (tests and screenshots).
    const QStringList &EtapesAffichees() const { return m_etapesAffichees; }
    bool EnCours() const { return m_enCours; }

    // The window currently initialised; null when none.
    static TFrmSynchronisationManuelle *Courante();

public Q_SLOTS:
    void btnSynchroClick();
    void Intgrerunfichierdepoints1Click();
    void btnInfoClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Rapporte(int position, int maximum, const QString &detail, const QString &operation);
    void RemplitListe(const QStringList &lignes);
    void Lance();

    QStringList m_etapesAffichees;
    int m_pourcentage = 0;
    bool m_enCours = false;
    QString m_titreDesign;
};
