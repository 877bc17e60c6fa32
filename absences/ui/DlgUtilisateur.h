#pragma once

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;
class TQuery;

// "Infos": the logged-in user's identity and the last justification number
// he gave (UTILISATEUR.CPT_JUSTIFICATIF), which he may correct.
class TFrmUtilisateur : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmUtilisateur(QWidget *parent = nullptr);

    QLineEdit *edCode;
    QLineEdit *edNom;
    QLineEdit *edPrenom;
    QLineEdit *edNumJus;
    QPushButton *btnFermer;

    // Asks and writes a changed counter; false when the text is no whole
    // number (warned, nothing written, the dialog stays open).
    bool edNumJusExit();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    int CompteurStocke();
    TQuery &m_utilisateur;
    std::optional<QString> m_texteRefuse;
};

// The shell's "&Informations Utilisateur".
void InstallDlgUtilisateur();
