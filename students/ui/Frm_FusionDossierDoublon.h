#pragma once

// "Fusion Dossier Doublon": a struck-off duplicate file of a pupil merged
// into the current one, then archived.

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TEcole;
class TEleve;

class TFrmFusionDossierDoublon : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmFusionDossierDoublon(QWidget *parent = nullptr);

    void SetEcole(TEcole *ecole);
    // The pairs of files sharing a matricule: present pupils as destinations
    // and struck-off ones as sources, or the other way round; each call
    // fills both lists anew.
    void LoadListes(bool inverse);

    QComboBox *cmbListeEleve;      // destination
    QLabel *lblEleveID;
    QComboBox *cmbListeEleveRadie; // source
    QLabel *lblEleveIDOld;
    QPushButton *Button1; // "Démarrer la fusion"
    QPushButton *Button2; // "Archiver l'élève en doublon"
    QPushButton *Button3; // "Inverser"
    QPlainTextEdit *Memo1;

    void DemarreFusion();
    void Archive();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TEleve *Eleve(QComboBox *combo) const;

    TEcole *m_ecole = nullptr;
    bool m_inverse = false;
};

// The menu command "Fusion Dossier Eleve Doublon" of the main window.
void RegisterFusionDossierDoublonCommand();
