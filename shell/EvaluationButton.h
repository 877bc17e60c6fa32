#pragma once

#include <QAbstractButton>
#include <QPixmap>

// The colour family of an evaluation button; the same colours as the unit
// grid's levels (orange not acquired, yellow in progress, green acquired,
// blue exceeded).
enum TEtatEvaluation : int { eeOrange, eeJaune, eeVert, eeBleu };

// A square picture button in one of the four evaluation colours. With a
// group index other than 0 it stays down when clicked and raises the other
// buttons of its group (those of the same parent); all-up lets a click on the
// down button raise it.
class TEvaluationButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit TEvaluationButton(QWidget *parent = nullptr);

    TEtatEvaluation Etat() const { return m_etat; }
    void SetEtat(TEtatEvaluation etat);
    int GroupIndex() const { return m_groupe; }
    void SetGroupIndex(int groupe);
    bool AllowAllUp() const { return m_toutLeve; }
    void SetAllowAllUp(bool permis) { m_toutLeve = permis; }
    bool Down() const { return isChecked(); }
    // Down raises the others of the group; a button without group stays up.
    void SetDown(bool enfonce);
    const QPixmap &Picture() const { return m_image; }
    void SetPicture(const QPixmap &image);

    // The face colour of a state, up or down.
    static QColor CouleurEtat(TEtatEvaluation etat, bool enfonce);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    TEtatEvaluation m_etat = eeVert;
    int m_groupe = 0;
    bool m_toutLeve = false;
    QPixmap m_image;
};
