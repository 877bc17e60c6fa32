#pragma once

#include "kiosks/timeclock/ControleurPointeuse.h"

#include <QWidget>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class TLecteurCarte;
struct TStartupContext;

// The staff time clock: a large clock and a card panel; a scanned card shows
// the member's profile with "Bienvenue !" or "À bientôt !" for about four
// seconds.
class TFrmPointeuse : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmPointeuse(QWidget *parent = nullptr);
    ~TFrmPointeuse() override;

    QFrame *panPrincipal = nullptr;
    QLabel *lblTime = nullptr;
    QTimer *timerHorloge = nullptr;
    QTimer *timerAffichageProfil = nullptr;
    QLabel *imgCarte = nullptr;

    QFrame *panCarte = nullptr;
    QLineEdit *edCarte = nullptr;
    QFrame *panProfil = nullptr;
    QLabel *lblMessage = nullptr;
    QLabel *lblNom = nullptr;
    QLabel *lblPrenom = nullptr;
    QLabel *imgPhoto = nullptr;

    // The start: the panels built, the year's clocking opened.
    void StartTimeClock();
    void FreeTimeClock();
    void timerHorlogeTimer();
    void timerAffichageProfilTimer();
    void panPrincipalClick() {}

    // A card's code as the reader hands it over after Enter.
    void CardScanned(const QString &code);
    void ShowProfileMessage(const QString &text);

    TControleurPointeuse *Controleur() const { return m_controleur.get(); }
    int DisplayCounter() const { return m_compteur; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CentreClockLabel();
    void BuildScanPanel();
    void BuildProfilePanel();
    QLabel *AddPanelLabel(QFrame *panel, const QString &text, const QString &hint, Qt::Alignment alignment,
                          bool bold, int fontSize, int top, int left);
    void ShowClockTime();
    void ShowStaffPhoto(int personnelId);
    void PlacePanels();

    std::unique_ptr<TControleurPointeuse> m_controleur;
    std::unique_ptr<TLecteurCarte> m_lecteur;
    int m_compteur = 0;
    bool m_demarre = false;
};

// The -PO start: the database tried every 100 ms until it answers, the
// splash repainted; then the clock until it closes.
int LancePointeuse(TStartupContext &context);
