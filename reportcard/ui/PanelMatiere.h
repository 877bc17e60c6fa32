#pragma once

#include <QFrame>
#include <QPlainTextEdit>

class QLabel;

// The remark of a subject card: read-only, borderless; the wheel goes to the
// view that scrolls the cards.
class TMemoRemarque : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TMemoRemarque(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};

// One subject's card in the comments view: a header with a colour stripe,
// the subject, its teachers and the grade; the remark below.
class TPanelMatiere : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kHauteurEntete = 45;

    explicit TPanelMatiere(QWidget *parent = nullptr);

    void SetMatiere(const QString &texte);
    void SetProfesseurs(const QString &texte);
    void SetCote(const QString &texte);
    // The card grows to the remark's lines.
    void SetRemarque(const QString &texte);
    // 0 none, 1 red, 2 orange, 3 green; the grade is red for 1.
    void SetStatut(int statut);

    QWidget *Entete;
    QFrame *Bande;
    QLabel *lblMatiere;
    QLabel *lblProfesseurs;
    QLabel *lblCote;
    TMemoRemarque *Memo;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void PlaceProfesseurs();
};
