#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks the degree and the year of studies of a class code being created:
// both are required by the class codes.
class TFrmNouveauCodeClasse : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmNouveauCodeClasse(const QString &classeCode, QWidget *parent = nullptr);

    QLineEdit *edtDegre;
    QLineEdit *edtAnnee;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

    // OK needs both texts.
    void done(int result) override;
};

// Picks (or creates on the way) a class code, one of its grids and a
// sub-class. In choice mode only existing class codes of the qualifying
// teaching types are offered. After OK the two codes exist.
class TFrmCreationClasse : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmCreationClasse(QWidget *parent = nullptr);

    bool ModeChoix() const { return m_modeChoix; }
    void SetModeChoix(bool choix) { m_modeChoix = choix; }
    // Above 0: only class codes of that level are offered.
    int FiltreNiveau() const { return m_filtreNiveau; }
    void SetFiltreNiveau(int niveau) { m_filtreNiveau = niveau; }

    // Fills the lists for the mode, then runs the dialog modally.
    int ShowModal();

    QString CodeClasse() const;
    QString CodeGrille() const;
    QString SousClasse() const;

    QLabel *lblLegende;
    QLabel *lblCodeClasse;
    QComboBox *cmbCodeClasse;
    QLabel *lblCodeGrille;
    QComboBox *cmbCodeGrille;
    QLabel *lblSousClasse;
    QLineEdit *edtSousClasse;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

    // The class codes offered, in the class query's order.
    const QStringList &ClassesOffertes() const { return m_classes; }

    // Refuses OK when a code is missing or does not exist.
    void done(int result) override;

public Q_SLOTS:
    void FormShow();
    void cmbCodeClasseChange();
    void cmbCodeClasseExit();
    void cmbCodeGrilleExit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RemplitClasses();
    void RemplitGrilles();
    bool CreeClasse(const QString &code);
    bool CreeGrille(const QString &classe, const QString &grille);
    QString RaisonRefus() const;

    bool m_modeChoix = false;
    int m_filtreNiveau = 0;
    QStringList m_classes;
    QStringList m_grilles;
    bool m_remplissage = false;
};

// Makes this dialog the class passage's way of asking for a new class.
void InstallCreationClasseHook();
