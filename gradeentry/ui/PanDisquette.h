#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class TEcole;

// The gradebook panel of the teacher workspace: writes a teacher's offline
// gradebook into a folder and takes the grades typed in it back into the open
// period.
class TPanDisquette : public QWidget
{
    Q_OBJECT

public:
    explicit TPanDisquette(QWidget *parent = nullptr);

    // Copies the workspace's teacher list (`cmbProf`, its items holding the
    // TProfBulletin as a void pointer, line 0 none) and checks the creation.
    void InitCarnet(TEcole *ecole, QComboBox *cmbProf);
    // The recovery writes grades: offered only when the year may be changed.
    void SetRecuperationPermise(bool permise);

    // The folder dialog; tests answer it.
    using TChoixDossier =
        std::function<QString(QWidget *parent, const QString &titre, const QString &depart)>;
    static void SetChoixDossier(TChoixDossier choix);

    QRadioButton *rbCreer;
    QRadioButton *rbRecuperer;
    QComboBox *cmbProf2;
    QLineEdit *edTargetSave;
    QLineEdit *edTargetLoad;
    QToolButton *SpeedButton1; // source folder
    QToolButton *SpeedButton2; // destination folder
    QPushButton *Button2;      // "3. Démarrer la création"
    QPushButton *Button4;      // "3. Démarrer la récupération"

Q_SIGNALS:
    // A teacher chosen in cmbProf2, selected in the workspace's list: the
    // workspace builds his tree.
    void ProfesseurChoisi(int index);
    // Grades of the open period were stored.
    void CotesRecuperees();

public Q_SLOTS:
    void rbCreerClick();
    void rbRecupererClick();
    void cmbProf2Click();
    void SpeedButton2Click();
    void SpeedButton1Click();
    void Button2Click();
    void Button4Click();

private:
    struct TProgression
    {
        QGroupBox *Groupe;
        QLabel *Pourcentage;
        QLabel *Detail;
        QProgressBar *Barre;
    };
    TProgression CreeProgression(QWidget *parent, const QString &nom);
    void Montre(TProgression &p, int position, int maximum, const QString &detail);
    QString ChoisitDossier(const QString &titre, const QString &depart);

    TEcole *m_ecole = nullptr;
    QComboBox *m_cmbProf = nullptr;
    bool m_recuperationPermise = true;
    QGroupBox *m_groupeCreer;
    QGroupBox *m_groupeRecuperer;
    TProgression m_progressionCreer;
    TProgression m_progressionRecuperer;
};
