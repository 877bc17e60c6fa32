#pragma once

#include <QByteArray>
#include <QStringList>
#include <memory>

class QTreeWidget;
class TEleve;
class TFaitDiscipline;
class TProfesseurs;
class TRapportListe;
struct TIdentiteEcoleRapport;

// The "Rapport de comportement" template, in the report engine's JSON.
QByteArray ModeleRapportComportement();

// The school identity the report heads its pages with.
TIdentiteEcoleRapport IdentiteEcoleRapport();

// The builder "Rapport disciplinaire" of a fact's behaviour report over
// `arbre` (filled here with the one record; it must outlive the builder):
// the testimony bands show only when written, the annexes when counted,
// the decision only with a sanction (the signatures then lower by 200).
std::unique_ptr<TRapportListe> ConstruitRapportComportement(QTreeWidget *arbre, const TEleve &eleve,
                                                            TFaitDiscipline *fait, TProfesseurs *professeurs,
                                                            const QStringList &variables);
// The same over a record made by the caller (the report wizard's).
std::unique_ptr<TRapportListe> ConstruitRapportComportement(QTreeWidget *arbre, const QString &nomNoeud,
                                                            QStringList donnees, const QStringList &variables);
