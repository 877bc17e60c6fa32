#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class TEcole;
class TFrmSynchronisationAutomatique;
class TSynchroWebAncienne;

// The older six-step upload to the platform: teachers, subjects, pupils,
// photos, attributions and grades of the displayed year. F10 shows the
// check boxes that let a technician run some steps only.
class TFrmSynchroWeb : public QDialog
{
public:
    explicit TFrmSynchroWeb(QWidget *parent = nullptr);
    ~TFrmSynchroWeb() override;

    void Init(TEcole *ecole);
    void Execute();

    void Button1Click();
    void SpeedButton1Click();

    // Which engine the dialog uses (the tests give theirs); by default one
    // whose requests run in the background while the dialog repaints.
    std::function<std::unique_ptr<TFrmSynchronisationAutomatique>()> CreeMoteur;
    // The error boxes; the tests keep them instead.
    std::function<void(const QString &)> AfficheErreur;

    TSynchroWebAncienne *Logique() const { return m_logique.get(); }

    std::array<QLabel *, 6> Libelles{};
    std::array<QLabel *, 6> Coches{};
    std::array<QCheckBox *, 6> Cases{};
    QPushButton *Button1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QProgressBar *pbGlobal = nullptr;
    QProgressBar *pbProcess = nullptr;
    QLabel *lblEtape = nullptr;
    QLabel *lblGlobalProgress = nullptr;
    QLabel *lblPourcentage = nullptr;
    QLabel *lblProcessProgress = nullptr;
    QPlainTextEdit *Memo1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void BasculeCases();
    TFrmSynchronisationAutomatique &Moteur();

    TEcole *m_ecole = nullptr;
    std::unique_ptr<TFrmSynchronisationAutomatique> m_moteur;
    std::unique_ptr<TSynchroWebAncienne> m_logique;
};

// The technicians' entry "Synchronisation Plateforme Web" of the main
// window's maintenance menu: the dialog, modal, on the displayed year.
void InstallSynchroWebAncienne();
