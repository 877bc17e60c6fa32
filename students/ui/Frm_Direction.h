#pragma once

#include <QFrame>
#include <QWidget>

class QLabel;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class TClasse;
class TEcole;
class TEleve;

// A panel of the head's summary: a caption that folds and unfolds it, and
// its body.
class TPanneauDirection : public QFrame
{
    Q_OBJECT

public:
    TPanneauDirection(const QString &nom, const QString &titre, QWidget *parent = nullptr);

    QString Titre() const;
    void SetTitre(const QString &titre);
    // The body's rich text (empty for the panels whose body is a list).
    QString Texte() const;
    void SetTexte(const QString &texte);
    bool Replie() const;
    void SetReplie(bool replie);
    // Where a panel puts controls of its own.
    QVBoxLayout *Corps() const { return m_corps; }

    QToolButton *btnTitre;
    QLabel *lblTexte;

private:
    QWidget *m_zone;
    QVBoxLayout *m_corps;
};

// "Dossier Scolaire Individuel": the head's read-only summary of the pupil
// selected in the main window's tree.
class TFrmDirection : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmDirection(QWidget *parent = nullptr);
    ~TFrmDirection() override;

    void SetEcole(TEcole *ecole) { m_ecole = ecole; }
    TEleve *EleveAffiche() const { return m_eleve; }

    TPanneauDirection *AdvPanel1; // "Renseignements"
    QLabel *ImagePhoto;
    QLabel *lblNom;
    QLabel *lblClasse;
    QLabel *lblAge;
    TPanneauDirection *PanAbsence;
    TPanneauDirection *PanCourrier;
    QTreeWidget *lstDocuments;
    TPanneauDirection *PanDiscipline;
    TPanneauDirection *PanBulletin;

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void EleveSelectionne(TEleve *eleve, TClasse *classe);
    void Remplit(TEleve &eleve, TClasse &classe);
    void RemplitCourriers(TEleve &eleve);
    void Vide();
    void LibereEleve();

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
};

// The Direction tab's "Dossiers Scolaires" and "Comptage CEFA".
void RegisterDirectionCommands();
void UnregisterDirectionCommands();
