#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>

class QFrame;
class QLabel;
class QTreeWidget;
class TEcole;
class TEleve;
class TFrmApercu;
class TPrintChoiceMessage;

// "Carte d'étudiant": the selected pupil's card, and the cards of the
// chosen classes or pupils printed through the print wizard (6026/6028):
// the standard layout (all, or one kind of exit permission), five card
// stocks, or perforated mini badges. Docked by the main window. Printed
// cards go into the pupils' logs once a print job of them ends.
class TFrmCarteEtudiant : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmCarteEtudiant(QWidget *parent = nullptr);
    ~TFrmCarteEtudiant() override;

    // The year the selections and the prints come from (not owned; 6039
    // takes the main window's new one).
    void SetEcole(TEcole *ecole) { m_ecole = ecole; }
    TEcole *Ecole() const { return m_ecole; }
    TEleve *Eleve() const { return m_eleve; }
    // The preview the cards are composed on; the program's FrmApercu()
    // when none is given.
    void SetApercu(TFrmApercu *apercu) { m_apercu = apercu; }

    // The ten printouts offered to the wizard, in the order of their indexes.
    static const QStringList &PrintoutTitles();
    // The mini badges' template: one badge of three mini cards a record,
    // each with its pupil's bar code (Codabar, turned 270 degrees, hidden
    // when the matricule is empty) and name.
    static const QByteArray &BadgeSecable();

    QLabel *lblTitre;
    QFrame *pantest;      // the selected pupil's card
    QFrame *paninv;       // hidden: the card that prints
    QImage ImgBackGround; // the background shown on the selected pupil's card
    QImage Image2;        // the logo above the letter of the one-card stocks
    // The mini badges' records (one a badge), kept until the next badges.
    QTreeWidget *BadgeTree;

    // The background of the last pupil shown; none before the first.
    const std::optional<QImage> &Background() const { return m_background; }

    // The selected pupil's card in the preview area.
    void ShowStudentCard();
    // Keeps the identifiers of the pupils whose exit permission is `kind`
    // (0 none, 1 allowed, 2 special).
    void KeepExitKind(int kind, QStringList &ids) const;
    // The pupils in groups of three, one badge a group, shown in the
    // report's preview.
    void PrintMiniBadges(const QList<TEleve *> &eleves, const QByteArray &templateJson);

protected:
    void customEvent(QEvent *event) override;

private:
    void OffrirImpression();
    void Imprimer(const TPrintChoiceMessage &choix);

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    TFrmApercu *m_apercu = nullptr;
    std::optional<QImage> m_background;
    QWidget *m_hoteCarte = nullptr; // the host of the shown card
};

// The main window's commands "Définition de la carte d'étudiant" (the
// "Etablissement" tab) and "Cartes d'étudiants" (the "Signalétique" tab):
// each docks its window with the main window's year; the designer also gets
// the fundamental mode, the card window the tree's selection.
void RegisterCardCommands();
