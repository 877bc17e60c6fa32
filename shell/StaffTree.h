#pragma once

class QTreeWidget;
class QTreeWidgetItem;
class TEcole;

// Clears and fills the main window's staff tree: the kinds of staff as bold
// roots, each member under its kind as "NOM PRENOM", both sorted by text
// without regard to case; the members of no known kind under a last root
// "Sans groupe", made only for them. Archived members appear only with
// `afficherArchives`, with their own picture; the counter customer of direct
// purchases only when the school sells to outside persons (REPAS_EXTE).
// Returns the node to select: the member `personnelId` when shown (its kind
// expanded), else the kind `groupeId`, else null. Sends nothing and leaves
// the current node to the caller.
QTreeWidgetItem *FillStaffTree(TEcole *ecole, QTreeWidget *arbre, int personnelId, int groupeId,
                               bool afficherArchives);
